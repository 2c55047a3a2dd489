// SPDX-License-Identifier: BSD-2-Clause
//
// The build flavour whose files the driver's cases check, as its row in
// cmake/flavours.cmake states it, and what the cases share about it.
#pragma once

#include "launch.hpp"

#include <cstdint>
#include <string>

struct Flavour {
	std::string program; // the program as the flavour builds it
	std::string standin; // its object code, the clock call stood in
	std::string clock_misuse; // the stand-in's misuse fixture, where built
	std::string argv_report; // prints the argument vector it is given
	// Its object code again, standard output unbuffered before main.
	std::string unbuffered;
	std::string object; // the program's object file
	std::string emulator; // what runs its binaries here, if not native
	int long_bits = 0;
	int time_bits = 0;
	int elf_class = 0;
	unsigned elf_machine = 0;
	std::string libc; // glibc, musl or freebsd
	bool is_static = false;
	// A locale a case needs that is missing fails the case, not skips it.
	bool require_locales = false;
};

const Flavour &flavour();

// A run of one of the flavour's programs, under its emulator if it has one.
Launch launch_of(const std::string &program);

std::int64_t long_max();
std::int64_t long_min();
