# The flavours whose programs run on FreeBSD (RUNNER freebsd-vm): FreeBSD 14
# under qemu, booted by the run script of UPTIME_MS_FREEBSD_VM (the presets
# take ../shared/freebsd-vm), which copies a directory in, runs one script
# there under FreeBSD's sh and gives back what it wrote.
#
# One boot a flavour, which its cases share as a fixture:
#   <flavour>.links.uptime-ms-test  links the flavour's own driver, beside
#                                   its programs (tests/flavour)
#   <flavour>.runs.uptime-ms-test   boots FreeBSD and runs that driver over
#                                   every behaviour case there, keeping what
#                                   it writes (freebsd_vm_boot.cmake)
#   <flavour>.<case>                one CTest case for each of the driver's,
#                                   named as on the other flavours, which
#                                   reports that case's part of the output
#                                   (freebsd_vm_list.cmake lists them,
#                                   freebsd_vm_result.cmake reads it)
include_guard()

set(UPTIME_MS_FREEBSD_VM "" CACHE PATH
  "FreeBSD's VM (its run script, kernel and root), to run the FreeBSD amd64 and i386 flavours in")
# GoogleTest's sources, as Debian's googletest ships them, from which the
# driver for FreeBSD is built.
find_path(UPTIME_MS_GTEST_SOURCE googletest/CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH)

# Sets OUT to what this machine lacks to run a flavour in the VM, or "".
function(uptime_ms_freebsd_vm_missing out)
  find_program(UPTIME_MS_QEMU_SYSTEM_X86_64 qemu-system-x86_64)
  find_program(UPTIME_MS_XORRISO xorriso)
  set(missing "")
  if(NOT EXISTS "${UPTIME_MS_FREEBSD_VM}/run")
    set(missing "UPTIME_MS_FREEBSD_VM names no FreeBSD VM (the presets take it from ../shared/freebsd-vm)")
  elseif(NOT UPTIME_MS_QEMU_SYSTEM_X86_64)
    uptime_ms_install_hint(qemu-system-x86 hint)
    set(missing "qemu-system-x86_64 is not installed${hint}")
  elseif(NOT UPTIME_MS_XORRISO)
    uptime_ms_install_hint(xorriso hint)
    set(missing "xorriso is not installed${hint}")
  elseif(NOT UPTIME_MS_GTEST_SOURCE)
    uptime_ms_install_hint(googletest hint)
    set(missing "GoogleTest's sources are not in /usr/src/googletest${hint}")
  endif()
  set(${out} "${missing}" PARENT_SCOPE)
endfunction()

# Sets OUT to the sources of this system's uptime-ms-test, relative to the
# source tree: what the flavour's own driver is linked from.
function(uptime_ms_freebsd_vm_driver_sources out)
  set(sources "")
  foreach(target IN ITEMS uptime-ms-driver uptime-ms-test)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(target_sources ${target} SOURCES)
    foreach(source IN LISTS target_sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      list(APPEND sources ${source})
    endforeach()
  endforeach()
  set(${out} "${sources}" PARENT_SCOPE)
endfunction()

# The case TEST boots FreeBSD, runs SCRIPT there in a copy of DIR, and
# keeps what it wrote in LOG, for the cases that read it.  A SCRIPT that
# hangs is stopped by the VM's own limit, so that what it wrote until then
# is seen.
function(uptime_ms_freebsd_vm_boot test dir script log)
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DRUN=${UPTIME_MS_FREEBSD_VM}/run -DDIR=${dir}
      -DSCRIPT=${script} -DLOG=${log} -DLIMIT=600
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/freebsd_vm_boot.cmake)
  set_tests_properties(${test} PROPERTIES TIMEOUT 660)
endfunction()

# The case TEST shows what the script LOG is from wrote about its case
# CASE, and fails with it.
function(uptime_ms_freebsd_vm_result test log case)
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DLOG=${log} -DCASE=${case}
      -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/freebsd_vm_result.cmake)
endfunction()

# The cases of flavour NAME, built in DIR, whose programs are in PROGRAMS:
# the driver's cases FILTER names, given FACTS, with LABELS; or, where
# MISSING says what is missing, one skipped case that says so.
function(uptime_ms_freebsd_vm_cases name dir programs filter facts labels missing)
  if(missing)
    message(STATUS "Skipping the ${name} flavour's behaviour cases: ${missing}")
    uptime_ms_skipped_case(${name}.behaviour "${missing}" ${labels} behaviour)
    return()
  endif()

  # What FreeBSD's sh runs, in /t, the VM's copy of the flavour's programs.
  set(base ${CMAKE_CURRENT_BINARY_DIR}/freebsd-vm/${name}-$<CONFIG>)
  list(TRANSFORM facts REPLACE "^--programs=.*" "--programs=/t")
  list(TRANSFORM facts REPLACE "^--self=.*" "--self=/t/uptime-ms-test")
  set(command "/t/uptime-ms-test '--gtest_filter=${filter}'")
  foreach(fact IN LISTS facts)
    string(APPEND command " '${fact}'")
  endforeach()
  file(GENERATE OUTPUT ${base}.sh CONTENT
    "# The ${name} flavour's driver, run by tests/freebsd_vm_boot.cmake.\nexec ${command} 2>&1\n")

  add_test(NAME ${name}.links.uptime-ms-test
    COMMAND ${CMAKE_COMMAND} --build ${dir} --config $<CONFIG> --target uptime-ms-test)
  set_tests_properties(${name}.links.uptime-ms-test PROPERTIES
    TIMEOUT 300 RESOURCE_LOCK flavour-${name} FIXTURES_SETUP ${name}-driver)
  uptime_ms_freebsd_vm_boot(${name}.runs.uptime-ms-test ${programs} ${base}.sh ${base}.log)
  set_tests_properties(${name}.runs.uptime-ms-test PROPERTIES
    FIXTURES_REQUIRED ${name}-driver FIXTURES_SETUP ${name}-vm)
  set_property(TEST ${name}.links.uptime-ms-test ${name}.runs.uptime-ms-test
    PROPERTY LABELS ${labels})

  # The cases, listed by this system's driver when CTest starts, as
  # gtest_discover_tests lists them.
  string(CONCAT list_cases
    "set(cmake [==[${CMAKE_COMMAND}]==])\n"
    "set(driver [==[$<TARGET_FILE:uptime-ms-test>]==])\n"
    "set(filter [==[${filter}]==])\n"
    "set(prefix [==[${name}.]==])\n"
    "set(log [==[${base}.log]==])\n"
    "set(fixture [==[${name}-vm]==])\n"
    "set(labels [==[driver;${labels};behaviour]==])\n"
    "set(result [==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/freebsd_vm_result.cmake]==])\n"
    "include([==[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/freebsd_vm_list.cmake]==])\n")
  set(include ${CMAKE_CURRENT_BINARY_DIR}/freebsd-vm/${name}-cases)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      file(GENERATE OUTPUT ${include}-${config}.cmake CONTENT "${list_cases}"
        CONDITION $<CONFIG:${config}>)
    endforeach()
    file(WRITE ${include}.cmake "include(\"${include}-\${CTEST_CONFIGURATION_TYPE}.cmake\")\n")
  else()
    file(GENERATE OUTPUT ${include}-generated.cmake CONTENT "${list_cases}")
    file(WRITE ${include}.cmake "include([==[${include}-generated.cmake]==])\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include}.cmake)
endfunction()
