# uptime_ms_flavour(ROW): the suite's cases for one row of the flavour table
# in cmake/flavours.cmake, where this system builds it.
#
# The shipped flavour is this build's own program; every other flavour is
# the small project tests/flavour, configured and built in
# tests/flavours/NAME when this tree is configured: that is the check that
# its toolchain is here.  A flavour that does not build is one
# skipped case quoting the first error, or, with UPTIME_MS_REQUIRE_ALL,
# a configure error.  Every build of the suite builds each flavour again, so
# that it follows every change of the source; the clean target removes the
# flavours' trees, and the next build configures each again from the
# settings it was last configured with, kept beside its tree.
#
# The builder's flags (CXXFLAGS, LDFLAGS, CMAKE_CXX_FLAGS and the like) are
# meant for the builder's compiler and system: they reach the native flavour
# and no other.  A cross or FreeBSD flavour builds with its toolchain's flags
# and CMake's for the build type, which is what it names: every toolchain
# file drops the builder's (cmake/toolchains/own-flags.cmake).
#
# Which of the driver's cases apply is the filter its kind of flavour gets,
# and the case's labels say the rest: the flavour's name, behaviour or
# built-files, and native, emulated, freebsd-vm, linked-not-run-here or
# compiled-not-linked-here, and unsanitized where the sanitizers are on
# but not in this flavour.
include_guard()

# uptime_ms_skipped_case(NAME WHY LABEL...): the one case that stands for
# cases that cannot run here, skipped, saying WHY.
function(uptime_ms_skipped_case name why)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${why}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped:" LABELS "${ARGN}")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/freebsd_vm.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/flavours.cmake)

# How a flavour's programs are checked here, which labels its cases and which
# UPTIME_MS_FLAVOURS may name instead of the flavours of that kind.
set(UPTIME_MS_FLAVOUR_KINDS native emulated freebsd-vm linked-not-run-here compiled-not-linked-here)

# The driver's sources, each of which a FreeBSD flavour compiles.
file(GLOB UPTIME_MS_DRIVER_SOURCES CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/driver/*.cpp)

function(uptime_ms_install_hint packages out)
  set(${out} "" PARENT_SCOPE)
  if(packages AND EXISTS /etc/debian_version)
    set(${out} " (Debian: install ${packages})" PARENT_SCOPE)
  endif()
endfunction()

# Sets OUT to the first line of LOG where a compiler, linker or build tool
# reports an error; failing that, to the first sentence of CMake's first
# error and SET_BY_CMAKE to TRUE.
function(uptime_ms_first_error log out set_by_cmake)
  set(${set_by_cmake} FALSE PARENT_SCOPE)
  # "error:" as compilers, lld and ninja write it, a line from GNU ld or
  # objcopy (whose "cannot find" carries no such word, and comes before
  # collect2's "error:"), or make's "***".
  string(REGEX MATCH "(^|\n)([^\n]*(error|Error): |[ \t]*([^ \t\n]*[/-])?(ld|ld\\.[a-z]+|objcopy|strip): |[^\n]*\\*\\*\\* )[^\n]*"
    line "${log}")
  if(NOT line)
    string(REGEX MATCH "CMake Error[^\n]*\n(( [^\n]*)?\n)*" line "${log}")
    string(REGEX REPLACE "^CMake Error[^\n]*\n" "" line "${line}")
    string(REGEX REPLACE "[ \t\n]+" " " line "${line}")
    string(REGEX REPLACE "\\. .*" "." line "${line}")
    set(${set_by_cmake} TRUE PARENT_SCOPE)
  endif()
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Sets OUT to the command that configures tests/flavour in DIR with the
# initial cache SETTINGS_FILE, and any options after it.  The flags a
# flavour gets are in its settings or its toolchain file
# (cmake/toolchains/own-flags.cmake); make's are for the make that runs
# this, not the flavour's.
function(uptime_ms_flavour_configure dir settings_file out)
  set(${out} ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
    ${CMAKE_COMMAND} ${ARGN} -S ${CMAKE_CURRENT_SOURCE_DIR}/flavour -B ${dir}
      -G ${CMAKE_GENERATOR} -C ${settings_file} PARENT_SCOPE)
endfunction()

# Configures and builds tests/flavour in DIR with SETTINGS, an initial cache,
# unless it was configured with the same before; sets MISSING_VAR to why it
# failed, or "".  The settings it was configured with are kept in DIR.cmake.
function(uptime_ms_flavour_project name dir settings packages missing_var)
  set(${missing_var} "" PARENT_SCOPE)
  set(stamp ${dir}.cmake)
  if(EXISTS ${stamp} AND EXISTS ${dir}/CMakeCache.txt)
    file(READ ${stamp} last)
    if(last STREQUAL "${settings}")
      return()
    endif()
  endif()
  file(WRITE ${stamp}.new "${settings}")
  uptime_ms_flavour_configure(${dir} ${stamp}.new configure --fresh)
  execute_process(COMMAND ${configure}
    RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT failed)
    set(config ${CMAKE_BUILD_TYPE})
    if(CMAKE_CONFIGURATION_TYPES)
      list(GET CMAKE_CONFIGURATION_TYPES 0 config)
    endif()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ${CMAKE_COMMAND} --build ${dir} --config ${config}
      RESULT_VARIABLE failed OUTPUT_VARIABLE build_log ERROR_VARIABLE build_log)
    string(APPEND log "${build_log}")
  endif()
  file(WRITE ${dir}.log "${log}")
  if(failed)
    file(REMOVE ${stamp})
    uptime_ms_first_error("${log}" error set_by_cmake)
    set(hint "")
    if(set_by_cmake)
      # Nothing of the toolchain ran: it may not be here.
      uptime_ms_install_hint("${packages}" hint)
    endif()
    set(${missing_var} "it does not build: ${error}${hint} (log: tests/flavours/${name}.log)" PARENT_SCOPE)
  else()
    file(RENAME ${stamp}.new ${stamp})
  endif()
endfunction()

# gtest_discover_tests passes list-valued properties on split; LABELS and
# FIXTURES_REQUIRED are set here instead, by a script CTest reads just after
# the one that lists the cases into the variable TEST_LIST.  Each is
# labelled driver too: what the sanitize preset runs, as the code its
# sanitizers instrument is the drivers' and the programs' they start.
function(uptime_ms_discovered_properties test_list labels fixtures)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${test_list}-properties.cmake)
  set(properties "LABELS [==[driver;${labels}]==]")
  if(fixtures)
    string(APPEND properties " FIXTURES_REQUIRED [==[${fixtures}]==]")
  endif()
  file(WRITE ${script} "if(${test_list})\n"
    "  set_tests_properties(\${${test_list}} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

function(uptime_ms_flavour row)
  uptime_ms_table_row("${row}" "${UPTIME_MS_FLAVOUR_COLUMNS}" flavour)
  set(name ${flavour_name})
  if(NOT "${flavour_built-on}" MATCHES "^(any|${CMAKE_HOST_SYSTEM_NAME})$")
    return()
  endif()
  foreach(column IN ITEMS libc link)
    if(flavour_${column} STREQUAL "chosen")
      set(flavour_${column} ${shipped_${column}})
    endif()
  endforeach()
  string(REPLACE "," " " packages "${flavour_packages}")
  if(packages STREQUAL "-")
    set(packages "")
  endif()
  foreach(column IN ITEMS sysroot vm)
    if(flavour_${column} STREQUAL "-")
      set(flavour_${column} "")
    endif()
  endforeach()
  if(flavour_vm)
    set(${flavour_vm} "" CACHE PATH "The FreeBSD VM (its run script, kernel and root) the ${name} flavour runs in")
  endif()
  # Its kind, one of UPTIME_MS_FLAVOUR_KINDS.
  if(flavour_link STREQUAL "none")
    set(reach compiled-not-linked-here)
  elseif(flavour_run STREQUAL "no")
    set(reach linked-not-run-here)
  elseif(flavour_vm)
    set(reach freebsd-vm)
  elseif(flavour_run STREQUAL "native")
    set(reach native)
  else()
    set(reach emulated)
  endif()
  set_property(GLOBAL APPEND PROPERTY UPTIME_MS_FLAVOURS_HERE ${name})
  if(UPTIME_MS_FLAVOURS AND NOT name IN_LIST UPTIME_MS_FLAVOURS
     AND NOT reach IN_LIST UPTIME_MS_FLAVOURS)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY UPTIME_MS_FLAVOURS_CHOSEN ${name})

  set(missing "")
  set(vm_missing "")
  set(emulator "")
  # The clock stand-in's own checks depend on its source and the C library
  # under it alone: they run once for each C library, on the first flavour
  # of it whose programs run.
  get_property(standin_checked GLOBAL PROPERTY UPTIME_MS_STANDIN_CHECKED)
  set(standin_checks OFF)
  if(NOT flavour_libc IN_LIST standin_checked AND reach MATCHES "^(native|emulated|freebsd-vm)$")
    set(standin_checks ON)
  endif()
  set(machine host)
  set(static OFF)
  if(flavour_link STREQUAL "static")
    set(static ON)
  endif()
  if(flavour_toolchain STREQUAL "this-build")
    set(programs ${UPTIME_MS_PROGRAMS_DIR})
  else()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/flavours/${name})
    # Where the flavour puts what the suite checks, one place per
    # configuration.
    set(programs ${dir}/programs/$<CONFIG>)

    # The flavour's settings, as an initial cache, so that lists and
    # flags pass as they are.
    set(settings "")
    macro(setting variable value)
      string(APPEND settings "set(${variable} [==[${value}]==] CACHE STRING \"\")\n")
    endmacro()
    setting(UPTIME_MS_PROGRAMS "${programs}")
    setting(CMAKE_MAKE_PROGRAM "${CMAKE_MAKE_PROGRAM}")
    setting(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_CXX_COMPILER_LAUNCHER}")
    setting(CMAKE_COMPILE_WARNING_AS_ERROR "${CMAKE_COMPILE_WARNING_AS_ERROR}")
    setting(CMAKE_CXX_STANDARD "${CMAKE_CXX_STANDARD}")
    setting(CMAKE_CXX_EXTENSIONS "${CMAKE_CXX_EXTENSIONS}")
    setting(UPTIME_MS_LIBC system)
    setting(UPTIME_MS_STATIC ${static})
    setting(UPTIME_MS_STANDIN_CHECKS ${standin_checks})
    if(CMAKE_CONFIGURATION_TYPES)
      setting(CMAKE_CONFIGURATION_TYPES "${CMAKE_CONFIGURATION_TYPES}")
    else()
      setting(CMAKE_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
    endif()
    if(flavour_toolchain STREQUAL "native")
      setting(CMAKE_CXX_COMPILER "${CMAKE_CXX_COMPILER}")
      foreach(config IN ITEMS "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL)
        setting(CMAKE_CXX_FLAGS${config} "${CMAKE_CXX_FLAGS${config}}")
        setting(CMAKE_EXE_LINKER_FLAGS${config} "${CMAKE_EXE_LINKER_FLAGS${config}}")
      endforeach()
    else()
      setting(CMAKE_TOOLCHAIN_FILE ${PROJECT_SOURCE_DIR}/cmake/toolchains/${flavour_toolchain}.cmake)
      setting(UPTIME_MS_COMPILER_ID ${CMAKE_CXX_COMPILER_ID})
    endif()
    if(flavour_link STREQUAL "none")
      # Nothing to link against: even CMake's own checks only compile.
      setting(UPTIME_MS_COMPILE_ONLY ON)
      setting(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    endif()
    if(flavour_sysroot)
      # An empty path would ask for this system's own /usr/include.
      if("${${flavour_sysroot}}" STREQUAL "" OR NOT IS_DIRECTORY "${${flavour_sysroot}}/usr/include")
        set(missing "${flavour_sysroot} (${${flavour_sysroot}}) holds no FreeBSD headers and libraries (the presets take them from ../shared; see CONTRIBUTING.md)")
      endif()
      setting(UPTIME_MS_SYSROOT "${${flavour_sysroot}}")
      # What only another system has, the driver's sources included, must
      # at least compile for it.
      setting(UPTIME_MS_GTEST_INCLUDE "${UPTIME_MS_GTEST_INCLUDE}")
      setting(UPTIME_MS_DRIVER_SOURCES "${UPTIME_MS_DRIVER_SOURCES}")
      setting(UPTIME_MS_DRIVER_INCLUDE "${UPTIME_MS_DRIVER_INCLUDE}")
    endif()
    if(reach STREQUAL "freebsd-vm")
      setting(UPTIME_MS_GTEST_SOURCE "${UPTIME_MS_GTEST_SOURCE}")
      uptime_ms_freebsd_vm_driver_sources(linked)
      setting(UPTIME_MS_DRIVER_LINKED "${linked}")
      uptime_ms_freebsd_vm_missing(${name} vm_missing)
    endif()
    if(reach STREQUAL "emulated")
      find_program(UPTIME_MS_EMULATOR_${name} ${flavour_run})
      set(emulator ${UPTIME_MS_EMULATOR_${name}})
      if(NOT emulator)
        uptime_ms_install_hint("${packages}" hint)
        set(missing "${flavour_run} is not installed${hint}")
      endif()
    endif()
    if(NOT missing)
      uptime_ms_flavour_project(${name} ${dir} "${settings}" "${packages}" missing)
    endif()
    if(NOT missing AND NOT flavour_toolchain STREQUAL "native")
      # Its machine is the processor its toolchain file names.
      file(READ ${dir}/processor processor)
      uptime_ms_machine("${processor}" machine)
      if(NOT machine_elf)
        message(FATAL_ERROR "The ${name} flavour is built for the processor '${processor}', "
          "which the machine table lacks: add its row to cmake/flavours.cmake")
      endif()
      set(machine ${machine_elf})
      # What uname -m may say where its programs run.
      set_property(GLOBAL PROPERTY UPTIME_MS_FLAVOUR_PROCESSORS_${name} "${machine_processors}")
    endif()
  endif()

  if(vm_missing AND UPTIME_MS_REQUIRE_ALL)
    message(FATAL_ERROR "The ${name} flavour is required, but ${vm_missing}")
  endif()
  # Whether it is tested, and if not why, for the other cases that build
  # for it.
  set_property(GLOBAL PROPERTY UPTIME_MS_FLAVOUR_${name} "${missing}")
  if(missing AND UPTIME_MS_REQUIRE_ALL)
    message(FATAL_ERROR "The ${name} flavour is required, but ${missing}")
  elseif(missing)
    message(STATUS "Skipping the ${name} flavour: ${missing}")
    uptime_ms_skipped_case(${name} "${missing}" ${name})
    return()
  endif()
  message(STATUS "Testing the ${name} flavour")
  if(standin_checks)
    set_property(GLOBAL APPEND PROPERTY UPTIME_MS_STANDIN_CHECKED ${flavour_libc})
  endif()

  if(NOT flavour_toolchain STREQUAL "this-build")
    # A make that runs make in a recipe would share its job slots only
    # through a rule CMake cannot write here; without the parent's flags the
    # flavour builds one job at a time, beside the others, and says nothing.
    # A tree the clean target removed is configured again first.  Ninja runs
    # this once on a tree the configure step made too, which it has not seen
    # made: with the same settings, that changes nothing.
    uptime_ms_flavour_configure(${dir} ${dir}.cmake configure)
    add_custom_command(OUTPUT ${dir}/CMakeCache.txt
      COMMAND ${configure}
      COMMENT "Configuring the ${name} flavour"
      VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${dir})
    add_custom_target(uptime-ms-flavour-${name} ALL
      COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
        ${CMAKE_COMMAND} --build ${dir} --config $<CONFIG>
      DEPENDS ${dir}/CMakeCache.txt
      COMMENT "Building the ${name} flavour"
      VERBATIM)
    add_dependencies(uptime-ms-test uptime-ms-flavour-${name})
    if(flavour_sysroot)
      foreach(source IN LISTS UPTIME_MS_DRIVER_SOURCES)
        get_filename_component(stem ${source} NAME_WE)
        add_test(NAME ${name}.compiles.${source}
          COMMAND ${CMAKE_COMMAND} --build ${dir} --config $<CONFIG> --target compiles-${stem})
        set_tests_properties(${name}.compiles.${source} PROPERTIES
          TIMEOUT 120 RESOURCE_LOCK flavour-${name})
        set_property(TEST ${name}.compiles.${source} PROPERTY LABELS ${name} compiles)
      endforeach()
    endif()
  endif()

  # The built-files cases are the suites Built/Binary (a flavour's program
  # and stand-in) and Object (its object file); the rest run programs.
  set(built_filter "Built/*:Object.*")
  if(reach STREQUAL "compiled-not-linked-here")
    set(built_filter "Object.*")
  endif()
  set(labels ${name} ${reach})
  if(UPTIME_MS_SANITIZERS AND NOT flavour_toolchain STREQUAL "this-build")
    list(APPEND labels unsanitized)
  endif()
  set(facts --programs=${programs} --emulator=${emulator} --machine=${machine}
    --self=$<TARGET_FILE:uptime-ms-test> --long-bits=${flavour_long} --time-bits=${flavour_time}
    --libc=${flavour_libc} --static=$<BOOL:${static}>
    --require-locales=$<BOOL:${UPTIME_MS_REQUIRE_ALL}>)
  set(behaviour_filter "-Built/*:Object.*")
  if(NOT standin_checks)
    string(APPEND behaviour_filter ":Clock/StandinMisuse.*")
  endif()
  # A case that cannot apply to a flavour is none of its cases: a skip is
  # always something to install.
  if(NOT static)
    string(APPEND built_filter "-*.NeedsNoSharedLibraryWhenStatic/*")
  endif()
  set(long_bits ${flavour_long})
  set(time_bits ${flavour_time})
  if(long_bits STREQUAL "host")
    math(EXPR long_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  endif()
  if(time_bits STREQUAL "host")
    include(CheckTypeSize)
    check_type_size(time_t UPTIME_MS_SIZEOF_TIME_T LANGUAGE CXX)
    math(EXPR time_bits "${UPTIME_MS_SIZEOF_TIME_T} * 8")
  endif()
  if(time_bits LESS_EQUAL long_bits)
    string(APPEND behaviour_filter ":*/PastLargestLongIsNoReading:*/PastSmallestLongIsNoReading")
  endif()
  set(kinds built-files)
  if(reach MATCHES "^(native|emulated)$")
    list(APPEND kinds behaviour)
  elseif(reach STREQUAL "freebsd-vm")
    # What the programs do, seen on FreeBSD; their files are read here.
    uptime_ms_freebsd_vm_cases(${name} ${dir} ${programs} "${behaviour_filter}" "${facts}"
      "${labels};behaviour" "${vm_missing}")
  endif()
  foreach(kind IN LISTS kinds)
    if(kind STREQUAL "built-files")
      set(filter ${built_filter})
    else()
      set(filter ${behaviour_filter})
    endif()
    string(MAKE_C_IDENTIFIER "${name}_${kind}" test_list)
    gtest_discover_tests(uptime-ms-test
      TEST_PREFIX ${name}.
      TEST_LIST ${test_list}
      TEST_FILTER ${filter}
      NO_PRETTY_VALUES
      EXTRA_ARGS ${facts}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      # The driver kills a child that hangs; this is the backstop for a
      # driver that hangs itself.
      PROPERTIES TIMEOUT 120)
    uptime_ms_discovered_properties(${test_list} "${labels};${kind}" "")
  endforeach()
endfunction()
