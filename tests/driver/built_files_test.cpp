// SPDX-License-Identifier: BSD-2-Clause
//
// What the flavour's built files are: read with the suite's ELF reader, so
// that a flavour of a system this suite cannot run is checked too.
#include "cases.hpp"
#include "elf.hpp"
#include "flavour.hpp"

#include <elf.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// GoogleTest looks for it in the namespace of the rows.
using ::PrintTo; // NOLINT(misc-unused-using-decls)

struct BuiltFile {
	const char *name;
	std::string Flavour::*path;
};

class Binary : public testing::TestWithParam<BuiltFile>
{
protected:
	[[nodiscard]] static ElfFacts facts()
	{
		return elf_facts(flavour().*GetParam().path);
	}
};

TEST_P(Binary, MatchesTheDataModel)
{
	const ElfFacts facts = Binary::facts();
	EXPECT_EQ(facts.elf_class, flavour().elf_class);
	EXPECT_EQ(facts.machine, flavour().elf_machine);
}

TEST_P(Binary, NeedsNoSharedLibraryWhenStatic)
{
	if (!flavour().is_static)
		GTEST_SKIP() << "configured for a dynamically linked build";
	const ElfFacts facts = Binary::facts();
	EXPECT_EQ(facts.interpreter, "");
	EXPECT_EQ(facts.needed, std::vector<std::string> {});
}

TEST_P(Binary, IsLinkedAgainstTheCLibraryItsFlavourNames)
{
	const ElfFacts facts = Binary::facts();
	const CLibrary &library = c_library_named(flavour().libc);
	EXPECT_EQ(c_library_of(facts), library.name);
	if (library.os_abi != ELFOSABI_NONE) {
		EXPECT_EQ(facts.os_abi, library.os_abi);
	}
	if (facts.interpreter.empty())
		return;
	EXPECT_NE(facts.interpreter.find(library.loader), std::string::npos)
	    << facts.interpreter;
	for (const std::string &needed : library.needed) {
		EXPECT_NE(
		    std::find(facts.needed.begin(), facts.needed.end(), needed),
		    facts.needed.end())
		    << "does not need " << needed;
	}
	if (library.version_prefix == nullptr)
		return;
	for (const auto &[symbol, version] : facts.import_versions) {
		EXPECT_EQ(version.rfind(library.version_prefix, 0), 0U)
		    << symbol << " asks for version '" << version << "'";
	}
}

INSTANTIATE_TEST_SUITE_P(Built, Binary,
    testing::Values(BuiltFile {"Program", &Flavour::program},
        BuiltFile {"Standin", &Flavour::standin}),
    case_name);

// The program's own object file, which every flavour has, linked or not.
TEST(Object, IsBuiltForTheFlavour)
{
	const ElfFacts facts = elf_facts(flavour().object);
	EXPECT_EQ(facts.elf_class, flavour().elf_class);
	EXPECT_EQ(facts.machine, flavour().elf_machine);
	const CLibrary &library = c_library_named(flavour().libc);
	if (library.os_abi != ELFOSABI_NONE) {
		EXPECT_EQ(facts.os_abi, library.os_abi);
	}
}

// A 32-bit glibc or musl with a 64-bit time_t reads the clock under another
// name; which name the object imports shows which time_t it was built with.
TEST(Object, ReadsTheClockOfItsTimeWidth)
{
	const ElfFacts facts = elf_facts(flavour().object);
	const bool renamed = flavour().time_bits == 64 &&
	    flavour().long_bits == 32 && flavour().libc != "freebsd";
	const char *const clock =
	    renamed ? "__clock_gettime64" : "clock_gettime";
	EXPECT_TRUE(facts.undefined.contains(clock))
	    << "the object does not import " << clock;
}

bool
instrumented(const std::set<std::string> &calls)
{
	return std::any_of(
	    calls.begin(), calls.end(), [](const std::string &s) {
		    return s.rfind("__asan", 0) == 0 ||
		        s.rfind("__ubsan", 0) == 0;
	    });
}

// The kinds of call the program has any business making: reading the clock
// once; writing standard output with stdio, formatting into memory first or
// not, checking and closing it, and ending the process; what the compiler's
// hardening adds (-fstack-protector-strong, -D_FORTIFY_SOURCE=2); and what
// the compiler itself may call for copies and wide arithmetic.  Anything else,
// the locale, the environment, the standard input, a file, a signal, is a
// call it was never meant to make.
TEST(Object, CallsNothingButTheClockStandardOutputAndHardening)
{
	std::set<std::string> calls = elf_facts(flavour().object).undefined;
	if (instrumented(calls))
		GTEST_SKIP() << "built with the sanitizers' instrumentation";
	const std::set<std::string> clock = {
	    "clock_gettime", "__clock_gettime64"};
	const std::set<std::string> output = {"printf", "__printf_chk",
	    "vprintf", "__vprintf_chk", "fprintf", "__fprintf_chk", "vfprintf",
	    "__vfprintf_chk", "snprintf", "__snprintf_chk", "sprintf",
	    "__sprintf_chk", "puts", "fputs", "fputs_unlocked", "fputc",
	    "fputc_unlocked", "putc", "putc_unlocked", "putchar",
	    "putchar_unlocked", "__overflow", "fwrite", "fwrite_unlocked",
	    "fflush", "fflush_unlocked", "ferror", "ferror_unlocked", "fclose",
	    c_library_named(flavour().libc).stdout_symbol};
	const std::set<std::string> process = {"exit", "_exit", "_Exit"};
	const std::set<std::string> hardening_and_toolchain = {
	    "__stack_chk_fail", "__stack_chk_fail_local", "__stack_chk_guard",
	    "memcpy", "memmove", "memset", "strlen",
	    // 64-bit division on 32-bit machines.
	    "__divdi3", "__udivdi3", "__moddi3", "__umoddi3", "__aeabi_ldivmod",
	    "__aeabi_uldivmod", "__aeabi_idiv", "__aeabi_uidiv",
	    // A 32-bit x86 object's GOT, and ARM's exception-table
	    // personality routine.
	    "_GLOBAL_OFFSET_TABLE_", "__aeabi_unwind_cpp_pr0"};
	int clock_calls = 0;
	int output_calls = 0;
	std::set<std::string> others;
	for (const std::string &call : calls) {
		if (clock.contains(call))
			++clock_calls;
		else if (output.contains(call))
			++output_calls;
		else if (!process.contains(call) &&
		    !hardening_and_toolchain.contains(call))
			others.insert(call);
	}
	EXPECT_EQ(clock_calls, 1) << "no clock call, or two kinds of one";
	EXPECT_GT(output_calls, 0) << "nothing writes standard output";
	EXPECT_EQ(others, std::set<std::string> {});
}

} // namespace
