# 32-bit x86 with a 64-bit time_t: 32-bit long beside a wider time_t, as
# glibc gives on request and musl always does on 32-bit machines.  The
# request is a feature macro of the C library, which the program's targets
# carry, so that no CXXFLAGS a user gives can drop it.
include(${CMAKE_CURRENT_LIST_DIR}/i386.cmake)
set(UPTIME_MS_LIBC_DEFINITIONS _TIME_BITS=64 _FILE_OFFSET_BITS=64)
