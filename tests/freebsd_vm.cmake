# The flavours whose programs run on FreeBSD (those with a vm in the flavour
# table): FreeBSD 14 under qemu, on a kernel of the flavour's own processor,
# booted by the run script of the VM its cache variable names (the presets
# take ../shared/freebsd-vm, freebsd-vm-i386 and freebsd-vm-arm64), which
# copies a directory in, runs one script there under FreeBSD's sh and gives
# back what it wrote.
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

# GoogleTest's sources, as Debian's googletest ships them, from which the
# driver for FreeBSD is built.
find_path(UPTIME_MS_GTEST_SOURCE googletest/CMakeLists.txt PATHS /usr/src/googletest NO_DEFAULT_PATH)

# Sets OUT to the run script of flavour NAME's VM, or "" where its cache
# variable names none; VM to that variable.
function(uptime_ms_freebsd_vm_run name out vm)
  uptime_ms_flavour_named(${name} flavour)
  set(${vm} ${flavour_vm} PARENT_SCOPE)
  set(dir "${${flavour_vm}}")
  set(${out} "" PARENT_SCOPE)
  if(NOT dir STREQUAL "" AND IS_DIRECTORY "${dir}")
    # Only an executable file, as find_program takes it.
    find_program(run run PATHS "${dir}" NO_DEFAULT_PATH NO_CACHE)
    if(run)
      set(${out} "${run}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Sets OUT to what this machine lacks to run flavour NAME in its VM, or "".
function(uptime_ms_freebsd_vm_missing name out)
  uptime_ms_flavour_named(${name} flavour)
  uptime_ms_freebsd_vm_run(${name} run vm)
  string(MAKE_C_IDENTIFIER "UPTIME_MS_${flavour_run}" qemu)
  string(TOUPPER "${qemu}" qemu)
  find_program(${qemu} ${flavour_run})
  find_program(UPTIME_MS_XORRISO xorriso)
  set(missing "")
  if("${${vm}}" STREQUAL "")
    set(missing "${vm} names no FreeBSD VM to run it in (the presets take one from ../shared)")
  elseif(NOT IS_DIRECTORY "${${vm}}")
    set(missing "${vm} (${${vm}}) holds no FreeBSD VM: there is no such directory")
  elseif(NOT run)
    set(missing "${vm} (${${vm}}) holds no FreeBSD VM: it has no executable run script")
  elseif(NOT ${qemu})
    string(REPLACE "," ";" packages "${flavour_packages}")
    list(FILTER packages INCLUDE REGEX "^qemu-")
    uptime_ms_install_hint("${packages}" hint)
    set(missing "${flavour_run} is not installed${hint}")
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

# The case TEST boots FreeBSD in flavour NAME's VM, on a kernel of its own
# machine, runs SCRIPT there in a copy of DIR, and keeps what it wrote in
# LOG, for the cases that read it.  A SCRIPT that hangs is stopped by the
# VM's own limit, so that what it wrote until then is seen.
function(uptime_ms_freebsd_vm_boot test name dir script log)
  uptime_ms_freebsd_vm_run(${name} run vm)
  get_property(processors GLOBAL PROPERTY UPTIME_MS_FLAVOUR_PROCESSORS_${name})
  string(REPLACE ";" "|" processors "${processors}")
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DRUN=${run} -DDIR=${dir} -DSCRIPT=${script}
      -DLOG=${log} -DLIMIT=600 -DMACHINE=${processors}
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
  uptime_ms_freebsd_vm_boot(${name}.runs.uptime-ms-test ${name} ${programs} ${base}.sh ${base}.log)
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
