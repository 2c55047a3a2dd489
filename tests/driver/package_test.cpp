// SPDX-License-Identifier: BSD-2-Clause
//
// The binary each package carries, as the packaging fixture unpacked it,
// read with the suite's ELF reader; and the architecture each package names.
// Its options (tests/packaging.cmake gives them):
//   --unpacked=DIR   the fixture's directory: deb/, rpm/ and tgz/ hold each
//                    package's files as they install
//   --packages=DIR   the packages themselves
//   --prefix=DIR     where the .deb and .rpm install (/usr)
//   --bindir=DIR     the program's directory below the prefix
//   --built=PATH     the program as the build made it
//   --libc=NAME      the C library it must be linked against
//   --dpkg-deb=PATH --rpm=PATH   the packaging tools
#include "c_libraries.hpp"
#include "cases.hpp"
#include "elf.hpp"
#include "launch.hpp"
#include "machines.hpp"
#include "options.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// GoogleTest looks for it in the namespace of the rows.
using ::PrintTo; // NOLINT(misc-unused-using-decls)

const Options *given; // NOLINT: set once, in main

std::string
setting(const char *name)
{
	return (*given)(name);
}

struct Format {
	const char *name;
	const char *directory; // below --unpacked
	bool under_prefix; // its files are below --prefix (not so in a .tar.gz)
	const char *extension;
};

std::string
packed_program(const Format &format)
{
	std::string path = setting("unpacked") + "/" + format.directory;
	if (format.under_prefix)
		path += setting("prefix");
	return path + "/" + setting("bindir") + "/uptime-ms";
}

class Packaged : public testing::TestWithParam<Format>
{
protected:
	// Where the fixture made no packages, or not this one, it says why.
	void SetUp() override
	{
		std::ifstream unmade(setting("unpacked") + ".skipped");
		std::string unmade_why;
		if (std::getline(unmade, unmade_why))
			GTEST_SKIP() << "no packages were made: " << unmade_why;
		if (!std::filesystem::is_directory(setting("unpacked")))
			GTEST_SKIP()
			    << "no packages were made (see the packages "
			       "fixture's case)";
		std::ifstream skipped(setting("unpacked") + "/" +
		    GetParam().directory + ".skipped");
		std::string why;
		if (std::getline(skipped, why))
			GTEST_SKIP()
			    << "no " << GetParam().extension << ": " << why;
	}

	[[nodiscard]] static ElfFacts facts()
	{
		return elf_facts(packed_program(GetParam()));
	}
};

TEST_P(Packaged, CarriesTheBuildsMachineAndCLibrary)
{
	const ElfFacts packed = facts();
	const ElfFacts built = elf_facts(setting("built"));
	EXPECT_EQ(packed.elf_class, built.elf_class);
	EXPECT_EQ(packed.machine, built.machine);
	EXPECT_EQ(c_library_of(packed), setting("libc"));
}

// The compiler's version note and the symbol table are of no use to a user.
TEST_P(Packaged, IsStrippedOfTheCompilerNoteAndSymbols)
{
	const ElfFacts packed = facts();
	EXPECT_FALSE(packed.sections.contains(".comment"));
	EXPECT_FALSE(packed.sections.contains(".symtab"));
}

std::string
package_file(const Format &format)
{
	const std::filesystem::directory_iterator files(setting("packages"));
	const auto found = std::find_if(begin(files), end(files),
	    [&format](const std::filesystem::directory_entry &entry) {
		    return entry.path().extension() == format.extension;
	    });
	if (found == end(files))
		throw std::runtime_error(std::string("no ") + format.extension +
		    " in " + setting("packages"));
	return found->path().string();
}

INSTANTIATE_TEST_SUITE_P(Each, Packaged,
    testing::Values(Format {"Deb", "deb", true, ".deb"},
        Format {"Rpm", "rpm", true, ".rpm"},
        Format {"Tgz", "tgz", false, ".gz"}),
    case_name);

class Architecture : public Packaged
{
};

// The tools unpack what they read into the temporary directory the suite
// was given, as every case's own files go there: /tmp may not be writable.
std::vector<std::string>
tool_environment()
{
	const char *temporary = std::getenv("TMPDIR");
	if (temporary == nullptr)
		return {};
	return {std::string("TMPDIR=") + temporary};
}

// Each packaging system's own word for the machine of the binary it carries.
TEST_P(Architecture, NamesTheMachineOfItsBinary)
{
	const Format &format = GetParam();
	const Machine &machine = machine_numbered(facts().machine);
	Launch query;
	query.env = tool_environment();
	std::string expected;
	if (format.extension == std::string(".deb")) {
		query.program = setting("dpkg-deb");
		query.args = {"--field", package_file(format), "Architecture"};
		expected = std::string(machine.debian) + "\n";
	} else {
		query.program = setting("rpm");
		query.args = {"-qp", "--qf", "%{ARCH}", package_file(format)};
		expected = machine.rpm;
	}
	const Outcome outcome = run(query);
	EXPECT_PRED1(testing::ExitedWithCode(0), outcome.wait_status)
	    << outcome.err;
	EXPECT_EQ(outcome.out, expected);
}

// A .tar.gz names no architecture.
INSTANTIATE_TEST_SUITE_P(Each, Architecture,
    testing::Values(Format {"Deb", "deb", true, ".deb"},
        Format {"Rpm", "rpm", true, ".rpm"}),
    case_name);

} // namespace

int
main(int argc, char **argv)
{
	return run_cases(
	    argc, argv, "uptime-ms-package-test", [](const Options &options) {
		    static const Options kept = options;
		    given = &kept;
	    });
}
