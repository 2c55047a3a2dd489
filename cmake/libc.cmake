# Which C library the program links against, and how.  On Linux a static musl
# binary starts fastest, so it is chosen wherever the compiler in use can make
# one; then a static binary against the system's C library; then a dynamic
# one.  Elsewhere (FreeBSD) the system's C library is the only one.
# The result is the interface target uptime-ms-libc, which carries the
# compile and link options; only the program and its test stand-in use it.
set(UPTIME_MS_LIBC auto CACHE STRING "C library of uptime-ms: auto, musl or system")
set_property(CACHE UPTIME_MS_LIBC PROPERTY STRINGS auto musl system)
if(NOT UPTIME_MS_LIBC MATCHES "^(auto|musl|system)$")
  message(FATAL_ERROR "UPTIME_MS_LIBC must be auto, musl or system, not '${UPTIME_MS_LIBC}'")
endif()

# The processors musl has been ported to, as CMake names them.
set(musl_ports x86_64 i386 i686 aarch64 armv7l arm mips mips64 ppc ppc64 ppc64le riscv64 s390x)

# Fills musl_compile, musl_link and musl_libraries, or sets musl_missing to
# what stands in the way.
function(uptime_ms_musl_options)
  set(arch ${CMAKE_SYSTEM_PROCESSOR})
  if(NOT arch IN_LIST musl_ports)
    set(musl_missing "musl has no port for ${arch}" PARENT_SCOPE)
    return()
  endif()
  # Debian's musl-dev has the headers, the library and the specs file.
  set(hint "")
  if(EXISTS /etc/debian_version)
    set(hint " (Debian: install musl-dev)")
  endif()
  set(lib_dirs /usr/lib/${arch}-linux-musl /usr/lib/musl/lib /usr/local/musl/lib)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    find_file(UPTIME_MS_MUSL_SPECS musl-gcc.specs PATHS ${lib_dirs} NO_DEFAULT_PATH)
    if(NOT UPTIME_MS_MUSL_SPECS)
      set(musl_missing "musl-gcc.specs not found${hint}" PARENT_SCOPE)
      return()
    endif()
    set(musl_compile "-specs=${UPTIME_MS_MUSL_SPECS}" PARENT_SCOPE)
    set(musl_link "-specs=${UPTIME_MS_MUSL_SPECS}" -static PARENT_SCOPE)
  elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang has no specs files: point it at musl's headers, start files and
    # library itself.
    find_path(UPTIME_MS_MUSL_LIBDIR NAMES crt1.o libc.a PATHS ${lib_dirs} NO_DEFAULT_PATH)
    find_path(UPTIME_MS_MUSL_INCLUDEDIR NAMES stdio.h
      PATHS /usr/include/${arch}-linux-musl /usr/lib/musl/include /usr/local/musl/include
      NO_DEFAULT_PATH)
    if(NOT UPTIME_MS_MUSL_LIBDIR OR NOT UPTIME_MS_MUSL_INCLUDEDIR)
      set(musl_missing "musl's headers and libraries not found${hint}" PARENT_SCOPE)
      return()
    endif()
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
      OUTPUT_VARIABLE resource_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(target --target=${arch}-linux-musl)
    set(musl_compile ${target} -nostdinc -nostdinc++ -isystem${resource_dir}/include
      -isystem${UPTIME_MS_MUSL_INCLUDEDIR} PARENT_SCOPE)
    set(musl_link ${target} -static -nostdlib
      ${UPTIME_MS_MUSL_LIBDIR}/crt1.o ${UPTIME_MS_MUSL_LIBDIR}/crti.o PARENT_SCOPE)
    set(musl_libraries ${UPTIME_MS_MUSL_LIBDIR}/libc.a ${UPTIME_MS_MUSL_LIBDIR}/crtn.o PARENT_SCOPE)
  else()
    set(musl_missing "no known way to build against musl with ${CMAKE_CXX_COMPILER_ID}" PARENT_SCOPE)
  endif()
endfunction()

include(CheckCXXSourceCompiles)
# Whether a program links with the given options.  A musl check must not see
# glibc's headers; that the linked program carries musl, not glibc, the test
# suite checks.
function(uptime_ms_links result)
  cmake_parse_arguments(PARSE_ARGV 1 check "" "" "COMPILE;LINK;LIBRARIES")
  # Compile options as "definitions", which reach the compiler alone, not
  # the link as CMAKE_REQUIRED_FLAGS would.
  set(CMAKE_REQUIRED_DEFINITIONS ${check_COMPILE})
  set(CMAKE_REQUIRED_LINK_OPTIONS ${check_LINK})
  set(CMAKE_REQUIRED_LIBRARIES ${check_LIBRARIES})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
#include <stdio.h>
#if defined(UPTIME_MS_EXPECT_MUSL) && defined(__GLIBC__)
#error "glibc's headers, not musl's"
#endif
int main() { return puts("") == EOF; }
]] ${result})
endfunction()

set(musl_compile "")
set(musl_link "")
set(musl_libraries "")
set(musl_missing "")
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(musl_missing "musl is a C library for Linux")
elseif(UPTIME_MS_LIBC STREQUAL "system")
  set(musl_missing "UPTIME_MS_LIBC is system")
else()
  uptime_ms_musl_options()
  if(NOT musl_missing)
    uptime_ms_links(UPTIME_MS_MUSL_LINKS COMPILE ${musl_compile} -DUPTIME_MS_EXPECT_MUSL
      LINK ${musl_link} LIBRARIES ${musl_libraries})
    if(NOT UPTIME_MS_MUSL_LINKS)
      set(musl_missing "a static musl program does not link with this compiler (see CMakeFiles/CMakeError.log)")
    endif()
  endif()
endif()

if(UPTIME_MS_LIBC STREQUAL "musl" AND musl_missing)
  message(FATAL_ERROR "UPTIME_MS_LIBC is musl, but ${musl_missing}")
endif()
if(UPTIME_MS_LIBC STREQUAL "musl" AND DEFINED UPTIME_MS_STATIC AND NOT UPTIME_MS_STATIC)
  message(FATAL_ERROR "UPTIME_MS_LIBC is musl, which is linked statically only: "
    "unset UPTIME_MS_STATIC or choose UPTIME_MS_LIBC=system")
endif()

# The choice, said last, after the suite's lines, where the builder sees
# it: the packages carry this binary.
function(uptime_ms_libc_summary level text)
  # A deferred call's arguments are read when it runs: these are given now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] CALL message ${level} [==[${text}]==])")
endfunction()

add_library(uptime-ms-libc INTERFACE)
# Feature macros a toolchain file asks of the C library (a 64-bit time_t on a
# 32-bit machine): carried by the target, so a user's flags cannot drop them.
target_compile_definitions(uptime-ms-libc INTERFACE ${UPTIME_MS_LIBC_DEFINITIONS})
if(NOT musl_missing AND (NOT DEFINED UPTIME_MS_STATIC OR UPTIME_MS_STATIC))
  set(UPTIME_MS_LIBC_CHOSEN musl CACHE INTERNAL "C library uptime-ms is linked against")
  set(UPTIME_MS_STATIC ON CACHE BOOL "Link uptime-ms statically")
  target_compile_options(uptime-ms-libc INTERFACE ${musl_compile})
  target_link_options(uptime-ms-libc INTERFACE ${musl_link})
  target_link_libraries(uptime-ms-libc INTERFACE ${musl_libraries})
  uptime_ms_libc_summary(STATUS "uptime-ms: the program links musl, statically")
  return()
endif()

set(UPTIME_MS_LIBC_CHOSEN system CACHE INTERNAL "C library uptime-ms is linked against")
if(NOT DEFINED UPTIME_MS_STATIC)
  uptime_ms_links(UPTIME_MS_STATIC_LINKS LINK -static)
  set(UPTIME_MS_STATIC ${UPTIME_MS_STATIC_LINKS} CACHE BOOL "Link uptime-ms statically")
endif()
set(system_libc "the system C library")
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  set(system_libc "FreeBSD's libc")
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(system_libc glibc)
endif()
if(UPTIME_MS_STATIC)
  target_link_options(uptime-ms-libc INTERFACE -static)
  set(chosen "uptime-ms: the program links ${system_libc}, statically")
else()
  set(chosen "uptime-ms: the program links ${system_libc}, dynamically")
endif()
# Not the build the README describes, and the packages would carry it.
if(UPTIME_MS_LIBC STREQUAL "auto" AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND musl_missing)
  uptime_ms_libc_summary(WARNING "${chosen}, not musl, which starts faster: ${musl_missing}")
else()
  uptime_ms_libc_summary(STATUS "${chosen}")
endif()
