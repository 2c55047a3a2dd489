# FreeBSD 13.4 and later on arm64.
set(UPTIME_MS_TRIPLE aarch64-unknown-freebsd13.4)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/freebsd.cmake)
