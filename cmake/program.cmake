# The program's targets, included by the top level and by each build flavour
# of the test suite (tests/flavour), so that every flavour is built as users
# build the program.
# C++20, or the later standard the builder names; ISO C++ unless the builder
# asks for the compiler's extensions.  An empty value is none given.
if("${CMAKE_CXX_STANDARD}" STREQUAL "")
  set(CMAKE_CXX_STANDARD 20)
elseif(NOT CMAKE_CXX_STANDARD MATCHES "^[0-9]+$" OR CMAKE_CXX_STANDARD EQUAL 98 OR
       CMAKE_CXX_STANDARD LESS 20)
  message(FATAL_ERROR "CMAKE_CXX_STANDARD is ${CMAKE_CXX_STANDARD}: uptime-ms is written in C++20, "
    "so it needs 20 or later")
endif()
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if("${CMAKE_CXX_EXTENSIONS}" STREQUAL "")
  set(CMAKE_CXX_EXTENSIONS OFF)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/libc.cmake)

add_library(uptime-ms-warnings INTERFACE)
target_compile_options(uptime-ms-warnings INTERFACE -Wall -Wextra -Wpedantic -Wconversion)

set(UPTIME_MS_SANITIZERS "" CACHE STRING
  "Sanitizers for the program and the test suite, as for -fsanitize= (dynamic builds only)")
add_library(uptime-ms-sanitizers INTERFACE)
if(UPTIME_MS_SANITIZERS)
  if(UPTIME_MS_STATIC)
    message(FATAL_ERROR "UPTIME_MS_SANITIZERS needs a dynamic build: -DUPTIME_MS_LIBC=system -DUPTIME_MS_STATIC=OFF")
  endif()
  target_compile_options(uptime-ms-sanitizers INTERFACE
    -fsanitize=${UPTIME_MS_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(uptime-ms-sanitizers INTERFACE -fsanitize=${UPTIME_MS_SANITIZERS})
endif()

# The program's object code, which the test suite also links with its clock
# stand-in, renaming the clock call in its machine code: compiled without
# link-time optimisation, whose bitcode would keep the real call, and which
# has nothing to gain in one translation unit.
add_library(uptime-ms-main OBJECT ${CMAKE_CURRENT_LIST_DIR}/../src/main.cpp)
target_compile_options(uptime-ms-main PRIVATE -fno-lto)
# Debug information and the build ID made from it are the same from any two
# trees: the source and build directories are "." in them, as distributions
# map theirs.  The build directory's map comes last, where GCC looks first
# (clang takes the longest match), for a build directory inside the sources.
# clang would record its command line, paths and all, where GCC's record
# leaves them out (-grecord-gcc-switches).
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH uptime_ms_tree)
target_compile_options(uptime-ms-main PRIVATE
  -ffile-prefix-map=${uptime_ms_tree}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.
  $<$<CXX_COMPILER_ID:Clang>:-gno-record-command-line>)
target_link_libraries(uptime-ms-main
  PRIVATE uptime-ms-warnings
  PUBLIC uptime-ms-libc uptime-ms-sanitizers)

add_executable(uptime-ms)
target_link_libraries(uptime-ms PRIVATE uptime-ms-main)
