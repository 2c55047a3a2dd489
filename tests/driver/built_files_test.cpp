// SPDX-License-Identifier: BSD-2-Clause
//
// What the flavour's built files are: read with the suite's ELF reader, so
// that a flavour of a system this suite cannot run is checked too.
#include "c_libraries.hpp"
#include "cases.hpp"
#include "elf.hpp"
#include "flavour.hpp"
#include "machines.hpp"

#include <elf.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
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

enum class Call { clock, output, process, toolchain, other };

// The call a fortified or unlocked variant stands for: __printf_chk is
// printf, fputs_unlocked is fputs.
std::string
call_behind(std::string name)
{
	const std::string prefix = "__";
	const std::string fortified = "_chk";
	const std::string unlocked = "_unlocked";
	if (name.starts_with(prefix) && name.ends_with(fortified))
		name = name.substr(prefix.size(),
		    name.size() - prefix.size() - fortified.size());
	if (name.ends_with(unlocked))
		name.resize(name.size() - unlocked.size());
	return name;
}

// What the compiler and linker bring in whatever the source says, judged by
// kind, so that no optimisation level or hardening flag can add one the
// check has not seen: the stack protector's; the run-time helpers of the
// flavour's processor ABI, which its machine row names; the compiler
// runtime's arithmetic, named by machine mode (__udivdi3, __floatdidf); the
// unwinder and the personality routines; the memory primitives compilers
// emit for copies; a 32-bit object's GOT.
// Letters a-z only, and at least one.
bool
lower_word(std::string_view text)
{
	return !text.empty() &&
	    std::all_of(text.begin(), text.end(),
	        [](char c) { return c >= 'a' && c <= 'z'; });
}

// __<operation><machine mode>[digit], as libgcc and compiler-rt name their
// arithmetic: __udivdi3, __floatdidf, __mulxc3.
bool
machine_mode_helper(std::string_view name)
{
	static constexpr std::array<std::string_view, 9> modes = {
	    "qi", "hi", "si", "di", "ti", "sf", "df", "xf", "tf"};
	if (!name.starts_with("__"))
		return false;
	name.remove_prefix(2);
	if (!name.empty() && name.back() >= '0' && name.back() <= '9')
		name.remove_suffix(1);
	return std::any_of(
	    modes.begin(), modes.end(), [name](std::string_view mode) {
		    return name.ends_with(mode) &&
		        lower_word(name.substr(0, name.size() - mode.size()));
	    });
}

// __<language>_personality_v<digits>: __gxx_personality_v0.
bool
personality_routine(std::string_view name)
{
	const std::string_view marker = "_personality_v";
	const auto at = name.find(marker);
	if (!name.starts_with("__") || at == std::string_view::npos)
		return false;
	const std::string_view version = name.substr(at + marker.size());
	return lower_word(name.substr(2, at - 2)) && !version.empty() &&
	    std::all_of(version.begin(), version.end(),
	        [](char c) { return c >= '0' && c <= '9'; });
}

bool
toolchain_call(const std::string &name)
{
	static const std::set<std::string, std::less<>> primitives = {
	    "memcpy", "memmove", "memset", "strlen", "_GLOBAL_OFFSET_TABLE_"};
	std::vector<std::string_view> prefixes =
	    toolchain_prefixes(machine_numbered(flavour().elf_machine));
	prefixes.insert(prefixes.end(), {"__stack_chk_", "_Unwind_"});
	for (const std::string_view prefix : prefixes)
		if (name.starts_with(prefix))
			return true;
	return primitives.contains(name) || machine_mode_helper(name) ||
	    personality_routine(name);
}

// The kinds of call the program has any business making: reading the clock
// once; writing standard output with stdio, formatting into memory first or
// not, checking and closing it, and ending the process; and what the
// toolchain adds.  Anything else, the locale, the environment, the standard
// input, standard error, a file, a signal, another clock, is a call it was
// never meant to make.
Call
kind_of_call(const std::string &name)
{
	static const std::set<std::string> clock = {
	    "clock_gettime", "__clock_gettime64"};
	static const std::set<std::string> output = {"printf", "vprintf",
	    "fprintf", "vfprintf", "snprintf", "sprintf", "puts", "fputs",
	    "fputc", "putc", "putchar", "__overflow", "fwrite", "fflush",
	    "ferror", "fclose"};
	static const std::set<std::string> process = {"exit", "_exit", "_Exit"};
	const std::string call = call_behind(name);
	if (clock.contains(name))
		return Call::clock;
	if (output.contains(call) ||
	    name == c_library_named(flavour().libc).stdout_symbol)
		return Call::output;
	if (process.contains(name))
		return Call::process;
	if (toolchain_call(name))
		return Call::toolchain;
	return Call::other;
}

TEST(Object, CallsNothingButTheClockStandardOutputAndHardening)
{
	const std::set<std::string> calls =
	    elf_facts(flavour().object).undefined;
	if (instrumented(calls))
		GTEST_SKIP() << "built with the sanitizers' instrumentation";
	int clock_calls = 0;
	int output_calls = 0;
	std::set<std::string> others;
	for (const std::string &call : calls) {
		switch (kind_of_call(call)) {
		case Call::clock:
			++clock_calls;
			break;
		case Call::output:
			++output_calls;
			break;
		case Call::process:
		case Call::toolchain:
			break;
		case Call::other:
			others.insert(call);
			break;
		}
	}
	EXPECT_EQ(clock_calls, 1) << "no clock call, or two kinds of one";
	EXPECT_GT(output_calls, 0) << "nothing writes standard output";
	EXPECT_EQ(others, std::set<std::string> {});
}

} // namespace
