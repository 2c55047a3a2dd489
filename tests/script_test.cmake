# The cases that are shell scripts, on tests/lib.sh: each is given, in its
# environment, only the variables it reads, from one table.

# uptime_ms_script_values(NAME VALUE [NAME VALUE ...]): the table's entries.
function(uptime_ms_script_values)
  math(EXPR last "${ARGC} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    set_property(GLOBAL PROPERTY UPTIME_MS_SCRIPT_VALUE_${ARGV${index}} "${ARGV${next}}")
  endforeach()
endfunction()

# uptime_ms_script_test(NAME COMMAND script [args...] [READS VARIABLE...]
#   [SET VARIABLE=VALUE...] [LABELS label...] [TIMEOUT s]
#   [FIXTURES_SETUP ...] [FIXTURES_REQUIRED ...] [FIXTURES_CLEANUP ...]
#   [RESOURCE_LOCK ...])
# The case NAME runs COMMAND with the table's values of the variables it
# READS and those SET for it alone; UPTIME_MS_CASE_DIR, its own directory
# in the build tree, UPTIME_MS_REQUIRE_TOOLS, ON where a missing tool
# fails the case rather than skips it (UPTIME_MS_REQUIRE_ALL), and the
# locale C.UTF-8.
function(uptime_ms_script_test name)
  cmake_parse_arguments(PARSE_ARGV 1 case "" "TIMEOUT"
    "COMMAND;READS;SET;LABELS;FIXTURES_SETUP;FIXTURES_REQUIRED;FIXTURES_CLEANUP;RESOURCE_LOCK")
  if(case_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "uptime_ms_script_test(${name}): unknown ${case_UNPARSED_ARGUMENTS}")
  endif()
  set(require OFF)
  if(UPTIME_MS_REQUIRE_ALL)
    set(require ON)
  endif()
  # The tools whose verdicts a case reads (rpmlint, lintian, systemd-analyze,
  # the consumers) read their input and write their words in a locale the
  # suite chooses, whatever the builder's; the program's own cases in the
  # caller's locale are the driver's.
  set(environment
    "UPTIME_MS_CASE_DIR=set:${CMAKE_CURRENT_BINARY_DIR}/${name}"
    "UPTIME_MS_REQUIRE_TOOLS=set:${require}"
    "LC_ALL=set:C.UTF-8" "LANGUAGE=unset:")
  foreach(variable IN LISTS case_READS)
    get_property(known GLOBAL PROPERTY UPTIME_MS_SCRIPT_VALUE_${variable} SET)
    if(NOT known)
      message(FATAL_ERROR "uptime_ms_script_test(${name}): no value for ${variable}")
    endif()
    get_property(value GLOBAL PROPERTY UPTIME_MS_SCRIPT_VALUE_${variable})
    list(APPEND environment "${variable}=set:${value}")
  endforeach()
  foreach(setting IN LISTS case_SET)
    string(FIND "${setting}" "=" equals)
    string(SUBSTRING "${setting}" 0 ${equals} variable)
    math(EXPR equals "${equals} + 1")
    string(SUBSTRING "${setting}" ${equals} -1 value)
    list(APPEND environment "${variable}=set:${value}")
  endforeach()
  if(NOT case_TIMEOUT)
    set(case_TIMEOUT 120)
  endif()
  add_test(NAME ${name} COMMAND ${case_COMMAND})
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT ${case_TIMEOUT}
    LABELS "${case_LABELS}"
    ENVIRONMENT_MODIFICATION "${environment}")
  foreach(property IN ITEMS FIXTURES_SETUP FIXTURES_REQUIRED FIXTURES_CLEANUP RESOURCE_LOCK)
    if(case_${property})
      set_tests_properties(${name} PROPERTIES ${property} "${case_${property}}")
    endif()
  endforeach()
endfunction()
