// SPDX-License-Identifier: BSD-2-Clause
//
// Test-only stand-in for the C library's allocator, linked with a copy of
// the program's object, so that the suite can run the program where the
// library could not allocate standard output's buffer.  With
//   UPTIME_MS_STANDIN_MALLOC=refuse
// every request from the program's constructors on fails with ENOMEM;
// before them, and without the setting, requests are served from a static
// arena and never given back.  The C library's own start-up needs memory
// (static glibc's does), so refusing it too would end the run before main.
// Single-threaded, as the programs it is linked with are.
// Only C headers: this file is also built against musl, without libstdc++.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

alignas(max_align_t) unsigned char arena[64 * 1024];
size_t used;
bool refusing;
unsigned long refusals;

[[noreturn]] void
fail(const char *why)
{
	const char prefix[] = "allocation stand-in: ";
	(void)!write(STDERR_FILENO, prefix, sizeof prefix - 1);
	(void)!write(STDERR_FILENO, why, strlen(why));
	(void)!write(STDERR_FILENO, "\n", 1);
	abort();
}

// Read here, not folded into the arena's first state: the setting decides.
[[gnu::constructor]] void
take_setting()
{
	const char *setting = getenv("UPTIME_MS_STANDIN_MALLOC");
	if (setting == nullptr)
		return;
	if (strcmp(setting, "refuse") != 0)
		fail("UPTIME_MS_STANDIN_MALLOC must be \"refuse\"");
	refusing = true;
}

// Each block is preceded by its size, for realloc.
void *
take(size_t alignment, // NOLINT(bugprone-easily-swappable-parameters)
    size_t size)
{
	if (refusing) {
		++refusals;
		errno = ENOMEM;
		return nullptr;
	}
	if (alignment < alignof(max_align_t))
		alignment = alignof(max_align_t);
	if ((alignment & (alignment - 1)) != 0) {
		errno = EINVAL;
		return nullptr;
	}
	// No sum here exceeds a few times the arena's size.
	const size_t header = sizeof(size_t);
	if (alignment > sizeof arena ||
	    used + header + alignment > sizeof arena) {
		errno = ENOMEM;
		return nullptr;
	}
	const size_t at =
	    (used + header + alignment - 1) / alignment * alignment;
	if (size > sizeof arena - at) {
		errno = ENOMEM;
		return nullptr;
	}
	memcpy(arena + at - header, &size, header);
	used = at + size;
	return arena + at;
}

size_t
size_of(const void *block)
{
	size_t size = 0;
	memcpy(&size, static_cast<const unsigned char *>(block) - sizeof size,
	    sizeof size);
	return size;
}

} // namespace

// How many requests were refused so far, for the suite's probe.
extern "C" unsigned long
uptime_ms_standin_malloc_refusals()
{
	return refusals;
}

// Every entry static glibc's own allocator would otherwise bring in.
extern "C" {

void *
malloc(size_t size)
{
	return take(1, size);
}

void *
calloc(size_t nmemb, size_t size)
{
	if (size != 0 && nmemb > SIZE_MAX / size) {
		errno = ENOMEM;
		return nullptr;
	}
	void *block = take(1, nmemb * size);
	if (block != nullptr)
		memset(block, 0, nmemb * size);
	return block;
}

void *
realloc(void *ptr, size_t size)
{
	void *block = take(1, size);
	if (block != nullptr && ptr != nullptr) {
		const size_t kept = size_of(ptr);
		memcpy(block, ptr, kept < size ? kept : size);
	}
	return block;
}

void
free(void *)
{
}

void *
aligned_alloc(size_t alignment, size_t size)
{
	return take(alignment, size);
}

void *
memalign(size_t alignment, size_t size)
{
	return take(alignment, size);
}

int
posix_memalign(void **memptr, size_t alignment, size_t size)
{
	void *block = take(alignment, size);
	if (block == nullptr)
		return errno;
	*memptr = block;
	return 0;
}

void *
valloc(size_t size)
{
	return take(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void *
pvalloc(size_t size)
{
	const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	return take(page, (size + page - 1) / page * page);
}

size_t
malloc_usable_size(void *block)
{
	return block == nullptr ? 0 : size_of(block);
}
}
