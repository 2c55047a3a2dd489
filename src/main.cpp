// SPDX-License-Identifier: BSD-2-Clause
#include <limits.h>
#include <stdio.h>
#include <time.h>

int
main(int, char **, char **)
{
	struct timespec reading;
	long seconds = 0;

	// Where time_t is wider than long (32-bit systems with a 64-bit
	// time_t), a reading long cannot hold counts as no reading: "0000"
	// rather than a wrapped figure.
	if (clock_gettime(CLOCK_MONOTONIC, &reading) != -1 &&
	    reading.tv_sec >= LONG_MIN && reading.tv_sec <= LONG_MAX)
		seconds = static_cast<long>(reading.tv_sec);
	// Appending "000" as text keeps every figure exact where seconds
	// times 1000 would overflow a 32-bit long.
	printf("%ld000", seconds);
	// A figure that never reached the reader must not pass for success.
	// fflush reports what failed in the flush; ferror also what failed
	// before it, which an unbuffered stdout would have written in printf.
	if (fflush(stdout) == EOF || ferror(stdout) != 0)
		return 1;
	return 0;
}
