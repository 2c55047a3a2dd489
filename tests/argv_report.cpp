// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only fixture, built like the program: prints the argument vector it
// was given, one argument a line, so that the suite can see what reaches a
// program it starts through an emulator.
#include <stdio.h>

int
main(int argc, char **argv)
{
	for (int i = 0; i < argc; ++i)
		printf("[%s]\n", argv[i]);
	return 0;
}
