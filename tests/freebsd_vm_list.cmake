# Included by CTest, given cmake, driver, filter, prefix, log, fixture, labels and
# result (see freebsd_vm.cmake): one CTest case for each case this system's
# driver lists, which reports what the flavour's driver wrote about it in
# the VM.
if(NOT EXISTS "${driver}")
  add_test(${prefix}uptime-ms-test_NOT_BUILT ${prefix}uptime-ms-test_NOT_BUILT)
  return()
endif()
execute_process(COMMAND "${driver}" --gtest_list_tests "--gtest_filter=${filter}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${driver} could not list its cases: ${failed}")
endif()
# A suite on a line of its own, then each of its cases indented, with the
# parameter after a '#'.
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+\\.)")
    set(suite ${CMAKE_MATCH_1})
  elseif(line MATCHES "^  ([^ #]+)")
    set(case ${suite}${CMAKE_MATCH_1})
    add_test("${prefix}${case}" "${cmake}" "-DLOG=${log}" "-DCASE=${case}" -P "${result}")
    set_tests_properties("${prefix}${case}" PROPERTIES FIXTURES_REQUIRED "${fixture}"
      LABELS "${labels}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endforeach()
