# 32-bit x86 with a 64-bit time_t (Debian: install g++-i686-linux-gnu): 32-bit
# long beside a wider time_t, as glibc gives on request and musl always does
# on 32-bit machines.
include(${CMAKE_CURRENT_LIST_DIR}/i386.cmake)
set(CMAKE_CXX_FLAGS_INIT "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
