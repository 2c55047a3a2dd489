// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only fixture, linked with the allocation stand-in as the program's
// copy is: it writes standard output with printf, as the program does, and
// before any flush reports on standard error "WRITTEN REFUSED OWN":
//   WRITTEN  bytes already in standard output's file, which must be one
//            that can seek: none where the C library gave it a buffer
//   REFUSED  the C library's requests for memory refused so far
//   OWN      1 where the fixture's own request is refused too, which shows
//            that the stand-in is the allocator the library calls
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" unsigned long uptime_ms_standin_malloc_refusals();

int
main()
{
	printf("%d", 1000);
	const off_t written = lseek(STDOUT_FILENO, 0, SEEK_CUR);
	const unsigned long refused = uptime_ms_standin_malloc_refusals();
	// Through a volatile pointer, which no compiler can see through and
	// elide the request.
	void *(*volatile allocate)(size_t) = malloc;
	void *own = allocate(1);
	const bool own_refused = own == nullptr;
	free(own); // NOLINT(cppcoreguidelines-no-malloc): the one under test
	char report[64];
	const int length = snprintf(report, sizeof report, "%lld %lu %d\n",
	    static_cast<long long>(written), refused, own_refused ? 1 : 0);
	if (length < 0 ||
	    write(STDERR_FILENO, report, static_cast<size_t>(length)) != length)
		return 2;
	return fflush(stdout) == EOF ? 1 : 0;
}
