// SPDX-License-Identifier: BSD-2-Clause
//
// The machines the flavours are built for, as the machine table of
// cmake/flavours.cmake states them: its ELF number and class, the
// architecture each packaging system names, and what its toolchain adds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Machine {
	const char *name; // as <elf.h> spells it
	unsigned number;
	int elf_class;
	const char *debian;
	const char *rpm;
	// The beginnings of its ABI's run-time helpers' names, comma-separated.
	const char *toolchain;
};

// Each throws std::invalid_argument, naming the table to edit, for a machine
// the table lacks.
const Machine &machine_named(const std::string &name);
const Machine &machine_numbered(unsigned number);

std::vector<std::string_view> toolchain_prefixes(const Machine &machine);
