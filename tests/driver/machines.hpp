// SPDX-License-Identifier: BSD-2-Clause
//
// The machines the flavours are built for, as the machine table of
// cmake/flavours.cmake states them: its ELF number and class, and the
// architecture each packaging system names.
#pragma once

#include <string>

struct Machine {
	const char *name; // as <elf.h> spells it
	unsigned number;
	int elf_class;
	const char *debian;
	const char *rpm;
};

// Each throws std::invalid_argument, naming the table to edit, for a machine
// the table lacks.
const Machine &machine_named(const std::string &name);
const Machine &machine_numbered(unsigned number);
