// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only stand-in, linked with a copy of the program's object: standard
// output is unbuffered from before main, as setvbuf leaves it on every C
// library, so that printf itself writes and a write that fails fails there.
// The flush after it has nothing left to report; only the stream's error
// indicator still knows.
// Only C headers: this file is also built against musl, without libstdc++.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void
unbuffer_stdout()
{
	if (setvbuf(stdout, nullptr, _IONBF, 0) == 0)
		return;
	const char why[] = "unbuffered stand-in: setvbuf refused\n";
	(void)!write(STDERR_FILENO, why, sizeof why - 1);
	abort();
}

} // namespace
