# The test-only programs beside the program, for the top level's tests and
# for each build flavour (tests/flavour): copies of an object whose clock
# calls objcopy sends to clock_standin.cpp (under the name glibc and musl
# give the call with a 64-bit time_t on a 32-bit machine too), so the C
# library's own calls still reach the real clock.
#   uptime-ms-standin       the program's object code, clock stood in
#   uptime-ms-clock-misuse  clock_misuse.cpp, which misuses the clock on
#                           request, to show that the stand-in refuses it;
#                           only with UPTIME_MS_STANDIN_CHECKS, as those
#                           checks run once for each C library
#                           (tests/flavours.cmake)
# and, linked as the program is, argv_report.cpp, which prints what
# argument vector reaches it; and the program's object code, unchanged,
# with unbuffered_standin.cpp, which leaves standard output unbuffered
# before main: uptime-ms-unbuffered.
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "The test suite needs objcopy (Debian: install binutils)")
endif()
set(stood_in standin)
if(UPTIME_MS_STANDIN_CHECKS)
  add_library(uptime-ms-clock-misuse-main OBJECT ${CMAKE_CURRENT_LIST_DIR}/clock_misuse.cpp)
  target_compile_options(uptime-ms-clock-misuse-main PRIVATE -fno-lto)
  target_link_libraries(uptime-ms-clock-misuse-main PRIVATE uptime-ms-warnings uptime-ms-libc)
  list(APPEND stood_in clock-misuse)
endif()

foreach(program IN LISTS stood_in)
  if(program STREQUAL "standin")
    set(object_library uptime-ms-main)
  else()
    set(object_library uptime-ms-clock-misuse-main)
  endif()
  # Named by configuration, in a directory that exists: a Makefile build
  # makes no directory for a custom command's output.
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${program}-clock-stood-in-$<CONFIG>.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_OBJCOPY}
      --redefine-sym clock_gettime=uptime_ms_standin_clock_gettime
      --redefine-sym __clock_gettime64=uptime_ms_standin_clock_gettime64
      $<TARGET_OBJECTS:${object_library}> ${object}
    # The target as well as its objects: a Makefile build knows no rule for
    # another target's object, so it must be built first.
    DEPENDS ${object_library} $<TARGET_OBJECTS:${object_library}>
    VERBATIM)
  add_executable(uptime-ms-${program} ${CMAKE_CURRENT_LIST_DIR}/clock_standin.cpp ${object})
  target_link_libraries(uptime-ms-${program} PRIVATE
    uptime-ms-warnings uptime-ms-libc uptime-ms-sanitizers)
endforeach()

add_executable(uptime-ms-argv-report ${CMAKE_CURRENT_LIST_DIR}/argv_report.cpp)
target_link_libraries(uptime-ms-argv-report PRIVATE uptime-ms-warnings uptime-ms-libc uptime-ms-sanitizers)

add_executable(uptime-ms-unbuffered ${CMAKE_CURRENT_LIST_DIR}/unbuffered_standin.cpp)
target_link_libraries(uptime-ms-unbuffered PRIVATE uptime-ms-warnings uptime-ms-main)

# Where the suite finds them all: beside the program, where its build puts
# it (tests/flavour puts it in UPTIME_MS_PROGRAMS), one place per
# configuration, with the program's object as uptime-ms.o.
set(UPTIME_MS_TEST_PROGRAMS ${stood_in} argv-report unbuffered)
list(TRANSFORM UPTIME_MS_TEST_PROGRAMS PREPEND uptime-ms-)
get_target_property(UPTIME_MS_PROGRAMS_DIR uptime-ms RUNTIME_OUTPUT_DIRECTORY)
if(NOT UPTIME_MS_PROGRAMS_DIR)
  get_target_property(UPTIME_MS_PROGRAMS_DIR uptime-ms BINARY_DIR)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    string(APPEND UPTIME_MS_PROGRAMS_DIR /$<CONFIG>)
  endif()
endif()
set_target_properties(${UPTIME_MS_TEST_PROGRAMS} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${UPTIME_MS_PROGRAMS_DIR})
add_custom_command(OUTPUT ${UPTIME_MS_PROGRAMS_DIR}/uptime-ms.o
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_OBJECTS:uptime-ms-main> ${UPTIME_MS_PROGRAMS_DIR}/uptime-ms.o
  DEPENDS uptime-ms-main $<TARGET_OBJECTS:uptime-ms-main>
  VERBATIM)
add_custom_target(uptime-ms-object ALL DEPENDS ${UPTIME_MS_PROGRAMS_DIR}/uptime-ms.o)

