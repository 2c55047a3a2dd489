// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only stand-in for clock_gettime, linked with a copy of the program's
// object whose clock call objcopy has renamed to this function; the C
// library's own calls, if it makes any, still reach the real clock.  The
// environment variable
//   UPTIME_MS_STANDIN_CLOCK="RESULT SECONDS NANOSECONDS"
// says what the one call returns; anything unexpected aborts the run loudly.
// The setting is taken out of the environment before main runs, so that the
// program sees exactly the environment a case gives it, an empty one too.
// Only C headers: this file is also built against musl, without libstdc++.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

// POSIX leaves the declaration to the program; not every <unistd.h> has it.
extern "C" char **environ; // NOLINT(readability-redundant-declaration)

namespace {

int calls;
// The setting as it was in the environment; the strings of the initial
// environment stay where they are for the whole run.
const char *setting;

[[noreturn]] void
fail(const char *why)
{
	// Straight to the descriptor: stdio belongs to the program under test.
	const char prefix[] = "clock stand-in: ";
	(void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
	(void)!write(STDERR_FILENO, why, strlen(why));
	(void)!write(STDERR_FILENO, "\n", 1);
	abort();
}

long long
parse_field(const char **cursor)
{
	char *end = nullptr;

	errno = 0;
	const long long value = strtoll(*cursor, &end, 10);
	if (end == *cursor || errno != 0)
		fail("UPTIME_MS_STANDIN_CLOCK must be \"RESULT SECONDS "
		     "NANOSECONDS\"");
	*cursor = end;
	return value;
}

// Before main: in place, as the environment's own array is the one main
// is handed too.
[[gnu::constructor]] void
take_setting()
{
	const char name[] = "UPTIME_MS_STANDIN_CLOCK=";
	if (environ == nullptr)
		return;
	char **kept = environ;
	for (char **entry = environ; *entry != nullptr; ++entry) {
		if (strncmp(*entry, name, sizeof name - 1) == 0)
			setting = *entry + sizeof name - 1;
		else
			*kept++ = *entry;
	}
	*kept = nullptr;
}

} // namespace

// The name tests/programs.cmake gives the program's clock call.
extern "C" int
uptime_ms_standin_clock_gettime(clockid_t clock, struct timespec *reading)
{
	if (++calls > 1)
		fail("clock_gettime called more than once");
	if (clock != CLOCK_MONOTONIC)
		fail("clock_gettime called with a clock other than "
		     "CLOCK_MONOTONIC");

	const char *cursor = setting;
	if (cursor == nullptr)
		fail("UPTIME_MS_STANDIN_CLOCK is not set");
	const long long result = parse_field(&cursor);
	const long long seconds = parse_field(&cursor);
	const long long nanoseconds = parse_field(&cursor);
	if (*cursor != '\0')
		fail("trailing text in UPTIME_MS_STANDIN_CLOCK");

	const int status = static_cast<int>(result);
	reading->tv_sec = static_cast<time_t>(seconds);
	reading->tv_nsec = static_cast<long>(nanoseconds);
	if (status != result || reading->tv_sec != seconds ||
	    reading->tv_nsec != nanoseconds)
		fail("UPTIME_MS_STANDIN_CLOCK does not fit this platform's "
		     "types");
	return status;
}

// The name with a 64-bit time_t on a 32-bit machine: the same function,
// not one of its own, so that the checks of this stand-in, run on one
// flavour, hold for this name too.
extern "C" [[gnu::alias("uptime_ms_standin_clock_gettime")]] int
uptime_ms_standin_clock_gettime64(clockid_t clock, struct timespec *reading);
