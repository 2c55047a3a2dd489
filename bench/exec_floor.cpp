// SPDX-License-Identifier: BSD-2-Clause
// Reference: the bare exec floor, a process that makes only the exit system
// call.  Built with -nostdlib -static, so no C library runs at all.
#if !defined(__x86_64__)
#error "the exec floor reference is written for x86_64"
#endif

extern "C" [[noreturn]] void
_start()
{
	asm volatile("syscall" : : "a"(231), "D"(0)); // exit_group(0)
	__builtin_unreachable();
}
