# Shared by the cross toolchain files, which set UPTIME_MS_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first.  Debian's cross compiler by default; with
# UPTIME_MS_COMPILER_ID=Clang, clang for the same triple, which finds that
# cross compiler's headers and libraries itself.
include(${CMAKE_CURRENT_LIST_DIR}/own-flags.cmake)
set(CMAKE_SYSTEM_NAME Linux)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UPTIME_MS_COMPILER_ID)
if(UPTIME_MS_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_CXX_COMPILER_TARGET ${UPTIME_MS_TRIPLE})
  # LLVM's strip and objcopy 14 reject glibc's static i386 binaries; the cross
  # toolchain's own binutils do not.
  find_program(CMAKE_STRIP ${UPTIME_MS_TRIPLE}-strip)
  find_program(CMAKE_OBJCOPY ${UPTIME_MS_TRIPLE}-objcopy)
else()
  set(CMAKE_CXX_COMPILER ${UPTIME_MS_TRIPLE}-g++)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${UPTIME_MS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
