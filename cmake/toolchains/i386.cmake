# 32-bit x86: 32-bit long and time_t, the data model of the program's home
# platform.  The binaries run on an x86_64 Linux host as they are.
set(UPTIME_MS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
