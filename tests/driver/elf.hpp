// SPDX-License-Identifier: BSD-2-Clause
//
// What a built file is, read with libelf: the one reader for every check
// that asks.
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
