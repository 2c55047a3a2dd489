# Shared by the FreeBSD toolchain files, which set UPTIME_MS_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR first: clang, on FreeBSD itself, or on another system
# with lld against UPTIME_MS_SYSROOT, a copy of FreeBSD's /usr/include and
# libraries.  C as well as C++: GoogleTest's project looks for threads in C.
include(${CMAKE_CURRENT_LIST_DIR}/own-flags.cmake)
set(CMAKE_SYSTEM_NAME FreeBSD)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${UPTIME_MS_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${UPTIME_MS_TRIPLE})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES UPTIME_MS_SYSROOT)
if(UPTIME_MS_SYSROOT)
  set(CMAKE_SYSROOT ${UPTIME_MS_SYSROOT})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  # Such a copy may lack libgcc and the C++ runtime, which the program does
  # not need: only libc is linked, and what else a target needs it names
  # itself.  clang does not look for FreeBSD's libc++ headers unaided; told
  # so at a link, which takes no C++ runtime, it would warn that the option
  # is unused.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-stdlib=libc++>)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -nodefaultlibs")
  set(CMAKE_C_STANDARD_LIBRARIES_INIT -lc)
  set(CMAKE_CXX_STANDARD_LIBRARIES_INIT -lc)
endif()
