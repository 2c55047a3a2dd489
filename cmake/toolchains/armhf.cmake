# 32-bit ARM, hard float: 32-bit long and, on Debian 12, 32-bit time_t.
set(UPTIME_MS_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
