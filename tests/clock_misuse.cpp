// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only fixture, linked with the clock stand-in as the program is: it
// reads the clock as its first argument says ("once", "twice", "realtime"),
// so that the suite can watch the stand-in refuse each misuse it is meant
// to catch.
#include <string.h>
#include <time.h>

int
main(int argc, char **argv)
{
	const char *how = argc > 1 ? argv[1] : "once";
	const clockid_t clock =
	    strcmp(how, "realtime") == 0 ? CLOCK_REALTIME : CLOCK_MONOTONIC;
	const int reads = strcmp(how, "twice") == 0 ? 2 : 1;
	struct timespec reading;

	for (int i = 0; i < reads; ++i)
		if (clock_gettime(clock, &reading) == -1)
			return 1;
	return 0;
}
