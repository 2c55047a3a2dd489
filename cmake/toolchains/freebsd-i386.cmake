# FreeBSD 13.4 and later on i386, the program's home platform: 32-bit long and
# time_t.  On an amd64 FreeBSD, and against an amd64 tree, it links against
# the lib32 libraries, which clang takes in place of usr/lib by itself.
set(UPTIME_MS_TRIPLE i386-unknown-freebsd13.4)
set(CMAKE_SYSTEM_PROCESSOR i386)
include(${CMAKE_CURRENT_LIST_DIR}/freebsd.cmake)
