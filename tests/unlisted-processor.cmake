# Test-only toolchain: this machine's own compiler, as for a processor that
# the machine table of cmake/flavours.cmake lacks, and will: no Linux runs
# on a VAX any more.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/toolchains/own-flags.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR vax)
set(CMAKE_CXX_COMPILER ${UPTIME_MS_NATIVE_COMPILER})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UPTIME_MS_NATIVE_COMPILER)
# LLVM 14's strip and objcopy reject glibc's static binaries; GNU's do not.
find_program(CMAKE_STRIP strip)
find_program(CMAKE_OBJCOPY objcopy)
