# FreeBSD 13.4 and later on amd64.
set(UPTIME_MS_TRIPLE x86_64-unknown-freebsd13.4)
set(CMAKE_SYSTEM_PROCESSOR amd64)
include(${CMAKE_CURRENT_LIST_DIR}/freebsd.cmake)
