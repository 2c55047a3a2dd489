// SPDX-License-Identifier: BSD-2-Clause
//
// The flavour driver's entry: GoogleTest's options, then the flavour's facts
// (tests/flavours.cmake gives them):
//   --programs=DIR         where the flavour's files are (tests/programs.cmake)
//   --emulator=PATH        what runs its binaries here (empty: native)
//   --machine=EM_NAME      the ELF machine they are built for, or "host"
//                          with --self=PATH, this driver, built alike
//   --long-bits=N --time-bits=N   widths in its data model, or "host"
//   --libc=NAME            glibc, musl or freebsd
//   --static=0|1           1 when its binaries must need no shared library
//   --require-locales=0|1  1 when a missing locale fails a case
#include "flavour.hpp"
#include "c_libraries.hpp"
#include "elf.hpp"
#include "machines.hpp"
#include "options.hpp"

#include <time.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

Flavour facts; // NOLINT(cert-err58-cpp): set once, in main

Flavour
read_flavour(const Options &option)
{
	const auto bits = [&option](const char *key, int host) {
		const std::string value = option(key);
		return value == "host" ? host : std::stoi(value);
	};
	const std::string programs = option("programs") + "/";
	Flavour f;
	f.program = programs + "uptime-ms";
	f.standin = programs + "uptime-ms-standin";
	f.clock_misuse = programs + "uptime-ms-clock-misuse";
	f.argv_report = programs + "uptime-ms-argv-report";
	f.unbuffered = programs + "uptime-ms-unbuffered";
	f.object = programs + "uptime-ms.o";
	f.emulator = option("emulator");
	f.libc = c_library_named(option("libc")).name;
	f.is_static = option("static") == "1";
	f.require_locales = option("require-locales") == "1";
	f.long_bits =
	    bits("long-bits", static_cast<int>(sizeof(long) * CHAR_BIT));
	f.time_bits =
	    bits("time-bits", static_cast<int>(sizeof(time_t) * CHAR_BIT));
	const std::string machine = option("machine");
	if (machine == "host") {
		const ElfFacts self = elf_facts(option("self"));
		f.elf_machine = self.machine;
		f.elf_class = self.elf_class;
	} else {
		f.elf_machine = machine_named(machine).number;
		f.elf_class = machine_named(machine).elf_class;
	}
	return f;
}

} // namespace

const Flavour &
flavour()
{
	return facts;
}

Launch
launch_of(const std::string &program)
{
	Launch launch;
	launch.program = program;
	launch.emulator = facts.emulator;
	return launch;
}

std::int64_t
long_max()
{
	return facts.long_bits == 32 ? std::numeric_limits<std::int32_t>::max()
	                             : std::numeric_limits<std::int64_t>::max();
}

std::int64_t
long_min()
{
	return facts.long_bits == 32 ? std::numeric_limits<std::int32_t>::min()
	                             : std::numeric_limits<std::int64_t>::min();
}

int
main(int argc, char **argv)
{
	return run_cases(argc, argv, "uptime-ms-test",
	    [](const Options &options) { facts = read_flavour(options); });
}
