// SPDX-License-Identifier: BSD-2-Clause
//
// What a built file is, read through <elf.h>'s structures in the file's own
// byte order: the one reader for every check that asks, with the table of
// the C libraries those checks name.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct ElfFacts {
	int elf_class = 0;
	unsigned machine = 0;
	unsigned os_abi = 0;
	std::string interpreter;
	std::vector<std::string> needed;
	std::set<std::string> sections;
	std::set<std::string> abi_notes; // owners of ABI tag notes
	std::set<std::string> undefined; // symbols taken from elsewhere
	// The version each import from a shared library asks for ("" for
	// none).
	std::map<std::string, std::string> import_versions;
};

ElfFacts elf_facts(const std::string &path);

// The C libraries a flavour may name, and the marks each leaves in what is
// linked against it.
struct CLibrary {
	const char *name;
	const char *abi_note; // the owner of its start files' ABI tag note
	unsigned os_abi; // what its objects' headers say, or ELFOSABI_NONE
	const char *loader; // a dynamic binary's interpreter contains this
	// Where a dynamic binary of the program is known to need this library:
	// its name, and the prefix of every import's version.
	const char *version_prefix;
	std::vector<std::string> needed;
	// The object standard output is, as the program's object imports it.
	const char *stdout_symbol;
};

const CLibrary &c_library_named(const std::string &name);
// Which library a linked binary carries the marks of.
std::string c_library_of(const ElfFacts &facts);
