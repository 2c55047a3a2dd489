# The manual, the install and the packages, as a user meets them: each case
# is a check of packaging_test.sh, its inputs in the environment.  The cases
# that build the tree afresh in a scratch directory take turns, which is
# kinder to a small machine.
option(UPTIME_MS_REQUIRE_PACKAGING_TOOLS
  "Fail to configure when a tool the packaging tests need is missing" OFF)
foreach(tool IN ITEMS mandoc man col dpkg dpkg-deb dpkg-shlibdeps lintian rpm rpmbuild rpm2cpio
                      cpio rpmlint sha256sum git)
  string(MAKE_C_IDENTIFIER ${tool} name)
  find_program(UPTIME_MS_TOOL_${name} ${tool})
  if(NOT UPTIME_MS_TOOL_${name} AND UPTIME_MS_REQUIRE_PACKAGING_TOOLS)
    message(FATAL_ERROR "${tool} is needed by the packaging tests")
  endif()
endforeach()

get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
set(generator ${CMAKE_GENERATOR})
if(multi_config)
  # The fresh trees are single-configuration builds, as a packager's are.
  string(REPLACE " Multi-Config" "" generator "${generator}")
endif()
set(packages ${CMAKE_CURRENT_BINARY_DIR}/packages)
set(packaging_environment
  UPTIME_MS_SOURCE_DIR=${PROJECT_SOURCE_DIR}
  UPTIME_MS_BUILD_DIR=${PROJECT_BINARY_DIR}
  UPTIME_MS_CONFIG=$<CONFIG>
  UPTIME_MS_CMAKE=${CMAKE_COMMAND}
  UPTIME_MS_CPACK=${CMAKE_CPACK_COMMAND}
  UPTIME_MS_GENERATOR=${generator}
  UPTIME_MS_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  UPTIME_MS_CXX_COMPILER=${CMAKE_CXX_COMPILER}
  UPTIME_MS_LIBC=${UPTIME_MS_LIBC_CHOSEN}
  UPTIME_MS_STATIC=$<BOOL:${UPTIME_MS_STATIC}>
  UPTIME_MS_BINDIR=${CMAKE_INSTALL_BINDIR}
  UPTIME_MS_MANDIR=${CMAKE_INSTALL_MANDIR}
  UPTIME_MS_NAME=${PROJECT_NAME}-${PROJECT_VERSION}
  UPTIME_MS_VERSION=${PROJECT_VERSION})

# uptime_ms_packaging_test(NAME CHECK [FRESH] [LABELS ...] [ENVIRONMENT ...]
#   [FIXTURES_SETUP ...] [FIXTURES_REQUIRED ...])
function(uptime_ms_packaging_test name check)
  cmake_parse_arguments(PARSE_ARGV 2 case "FRESH" ""
    "LABELS;ENVIRONMENT;FIXTURES_SETUP;FIXTURES_REQUIRED")
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.sh ${check})
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300
    LABELS "packaging;${case_LABELS}"
    ENVIRONMENT "${packaging_environment};${case_ENVIRONMENT}")
  if(case_FRESH)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK fresh-build)
  endif()
  foreach(fixtures IN ITEMS FIXTURES_SETUP FIXTURES_REQUIRED)
    if(case_${fixtures})
      set_tests_properties(${name} PROPERTIES ${fixtures} "${case_${fixtures}}")
    endif()
  endforeach()
endfunction()

uptime_ms_packaging_test(man.lint man_lint LABELS man)
uptime_ms_packaging_test(man.sections man_sections LABELS man)
foreach(how IN ITEMS option variable)
  uptime_ms_packaging_test(install.prefix_${how} install_prefix_${how} LABELS install)
endforeach()

# The packages of this build, and of a fresh build for another processor,
# each made and unpacked once by a fixture for the cases that read them.
set(tools --dpkg-deb=${UPTIME_MS_TOOL_dpkg_deb} --rpm=${UPTIME_MS_TOOL_rpm})
foreach(set IN ITEMS shipped i386)
  set(where
    UPTIME_MS_PACKAGES=${packages}/${set}
    UPTIME_MS_UNPACKED=${packages}/${set}-unpacked)
  if(set STREQUAL "shipped")
    set(built $<TARGET_FILE:uptime-ms>)
    set(libc ${shipped_libc})
  else()
    set(tree ${packages}/i386-tree)
    list(APPEND where UPTIME_MS_FRESH=${tree}
      UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/i386.cmake
      UPTIME_MS_LIBC=system)
    set(built ${tree}/uptime-ms)
    set(libc glibc)
  endif()
  set(fresh "")
  if(set STREQUAL "i386")
    set(fresh FRESH)
  endif()
  uptime_ms_packaging_test(package.${set}.made make_packages ${fresh} LABELS package
    ENVIRONMENT ${where} FIXTURES_SETUP packages-${set})
  gtest_discover_tests(uptime-ms-package-test
    TEST_PREFIX package.${set}.
    TEST_LIST package_${set}
    NO_PRETTY_VALUES
    EXTRA_ARGS --unpacked=${packages}/${set}-unpacked --packages=${packages}/${set}
      --prefix=/usr --bindir=${CMAKE_INSTALL_BINDIR} --built=${built} --libc=${libc} ${tools}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 60)
  uptime_ms_discovered_properties(package_${set} "packaging;package" packages-${set})
endforeach()
set(shipped_packages ENVIRONMENT
  UPTIME_MS_PACKAGES=${packages}/shipped UPTIME_MS_UNPACKED=${packages}/shipped-unpacked
  FIXTURES_REQUIRED packages-shipped)
uptime_ms_packaging_test(package.checksums checksums LABELS package ${shipped_packages})
foreach(check IN ITEMS deb_lintian deb_control deb_installs)
  string(REPLACE "deb_" "" what ${check})
  uptime_ms_packaging_test(package.deb.${what} ${check} LABELS "package;deb" ${shipped_packages})
endforeach()
foreach(check IN ITEMS rpm_rpmlint rpm_metadata rpm_installs)
  string(REPLACE "rpm_" "" what ${check})
  uptime_ms_packaging_test(package.rpm.${what} ${check} LABELS "package;rpm" ${shipped_packages})
endforeach()
uptime_ms_packaging_test(package.tgz.unpacks tgz_unpacks LABELS "package;tgz" ${shipped_packages})

uptime_ms_packaging_test(package.reproducible_from_two_trees reproducible FRESH LABELS package)
uptime_ms_packaging_test(package.dynamic_carries_its_dependencies dynamic_depends FRESH
  LABELS package ENVIRONMENT UPTIME_MS_LIBC=system)
uptime_ms_packaging_test(package.dynamic_needs_dpkg_shlibdeps dynamic_needs_shlibdeps FRESH
  LABELS package ENVIRONMENT UPTIME_MS_LIBC=system)
uptime_ms_packaging_test(package.other_install_directories layout FRESH LABELS package)
uptime_ms_packaging_test(package.unlisted_processor_stops_cpack_not_the_build unlisted_processor
  FRESH LABELS package ENVIRONMENT UPTIME_MS_LIBC=auto
    UPTIME_MS_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/unlisted-processor.cmake)
uptime_ms_packaging_test(package.same_at_umask_002_and_from_the_source_archive umask_and_archive
  FRESH LABELS package)
uptime_ms_packaging_test(package.source_is_the_last_commit source_archive LABELS package)
uptime_ms_packaging_test(package.freebsd_port_lists_what_installs freebsd_port FRESH LABELS package
  ENVIRONMENT UPTIME_MS_LIBC=auto UPTIME_MS_FREEBSD_SYSROOT=${UPTIME_MS_FREEBSD_SYSROOT}
    UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/freebsd-amd64.cmake)
uptime_ms_packaging_test(package.freebsd_layout_writes_where_freebsd_reads freebsd_paths FRESH
  LABELS package prometheus
  ENVIRONMENT UPTIME_MS_LIBC=auto UPTIME_MS_FREEBSD_SYSROOT=${UPTIME_MS_FREEBSD_SYSROOT}
    UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/freebsd-amd64.cmake)
