// SPDX-License-Identifier: BSD-2-Clause
#include <stdio.h>
#include <time.h>

int
main(int, char **, char **)
{
	struct timespec reading;
	long seconds = 0;

	if (clock_gettime(CLOCK_MONOTONIC, &reading) != -1)
		seconds = reading.tv_sec;
	// Appending "000" as text keeps every figure exact where seconds
	// times 1000 would overflow a 32-bit long.
	printf("%ld000", seconds);
	// A figure that never reached the reader must not pass for success.
	if (fflush(stdout) == EOF || ferror(stdout) != 0)
		return 1;
	return 0;
}
