# Included by every toolchain file here.  The builder's CFLAGS, CXXFLAGS and
# LDFLAGS are meant for the builder's compiler and system, which a toolchain
# file replaces: CMake does not take them from the environment for it.  Its
# flags are the toolchain file's own and CMake's for the build type.
unset(ENV{CFLAGS})
unset(ENV{CXXFLAGS})
unset(ENV{LDFLAGS})
