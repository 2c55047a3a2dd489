// SPDX-License-Identifier: BSD-2-Clause
// Reference: the bare exec floor, a process that makes only the exit system
// call.  Built with -nostdlib -static, so no C library runs at all.  Linux
// and FreeBSD share exit's name, not its number, so the number comes from the
// system's own header; with one thread, exit ends the process.
#include <sys/syscall.h>

extern "C" [[noreturn]] void
_start()
{
#if defined(__x86_64__)
	asm volatile("syscall" : : "a"(SYS_exit), "D"(0));
#elif defined(__aarch64__)
	register long number asm("x8") = SYS_exit;
	register long status asm("x0") = 0;
	asm volatile("svc #0" : : "r"(number), "r"(status));
#elif defined(__i386__) && defined(__linux__)
	asm volatile("int $0x80" : : "a"(SYS_exit), "b"(0));
#else
#error "the exec floor reference knows x86-64, aarch64 and Linux's i386"
#endif
	__builtin_unreachable();
}
