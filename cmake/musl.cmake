# Static binaries against musl (Debian: musl-tools) with the host's g++, through
# the specs file that musl-gcc itself uses.  The specs replace the include path
# with musl's, so only C headers are available: the program needs no more.
find_file(UPTIME_MS_MUSL_SPECS musl-gcc.specs
  PATHS /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-musl /usr/lib/musl/lib
        /usr/local/musl/lib
  NO_DEFAULT_PATH)
if(NOT UPTIME_MS_MUSL_SPECS)
  message(FATAL_ERROR "musl-gcc.specs not found (on Debian, install musl-tools)")
endif()
set(CMAKE_CXX_FLAGS_INIT "-specs=${UPTIME_MS_MUSL_SPECS}")
# CMake passes the compile flags to the link too.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
