# 32-bit x86 with the host's compiler (Debian: g++-multilib): 32-bit long and
# time_t, the data model of the program's home platform.  The binaries run on
# an x86_64 Linux host as they are, so this is not treated as cross-compiling.
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
