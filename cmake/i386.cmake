# 32-bit x86 with the host's compiler (Debian: g++-multilib): 32-bit long and
# time_t, the data model of the program's home platform.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
