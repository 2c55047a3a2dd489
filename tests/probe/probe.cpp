// SPDX-License-Identifier: BSD-2-Clause
#include <stdio.h>
#include <time.h>

// Exits 1 when the clock read or the puts fails, else 0.
int
main()
{
	struct timespec reading;
	return clock_gettime(CLOCK_MONOTONIC, &reading) == -1 ||
	    puts("") == EOF;
}
