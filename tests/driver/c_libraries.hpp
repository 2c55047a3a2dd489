// SPDX-License-Identifier: BSD-2-Clause
//
// The C libraries a flavour may name, and the marks each leaves in what is
// linked against it.
#pragma once

#include "elf.hpp"

#include <string>
#include <vector>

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
