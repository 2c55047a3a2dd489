# The manual, the install and the packages, as a user meets them: each case
# is a check of packaging_test.sh, given the inputs it reads.  The cases
# that build the tree afresh in a scratch directory take turns, which is
# kinder to a small machine.  The tools each check needs are its need
# lines, which UPTIME_MS_REQUIRE_ALL makes failures.

set(packages ${CMAKE_CURRENT_BINARY_DIR}/packages)
uptime_ms_script_values(
  UPTIME_MS_SOURCE_DIR ${PROJECT_SOURCE_DIR}
  UPTIME_MS_BUILD_DIR ${PROJECT_BINARY_DIR}
  UPTIME_MS_CONFIG $<CONFIG>
  UPTIME_MS_CMAKE ${CMAKE_COMMAND}
  UPTIME_MS_CPACK ${CMAKE_CPACK_COMMAND}
  UPTIME_MS_GENERATOR ${UPTIME_MS_FRESH_GENERATOR}
  UPTIME_MS_MAKE_PROGRAM ${CMAKE_MAKE_PROGRAM}
  UPTIME_MS_CXX_COMPILER ${CMAKE_CXX_COMPILER}
  UPTIME_MS_LIBC ${UPTIME_MS_LIBC_CHOSEN}
  UPTIME_MS_STATIC $<BOOL:${UPTIME_MS_STATIC}>
  UPTIME_MS_BINDIR ${CMAKE_INSTALL_BINDIR}
  UPTIME_MS_MANDIR ${CMAKE_INSTALL_MANDIR}
  UPTIME_MS_NAME ${PROJECT_NAME}-${PROJECT_VERSION}
  UPTIME_MS_VERSION ${PROJECT_VERSION}
  UPTIME_MS_FREEBSD_SYSROOT "${UPTIME_MS_FREEBSD_SYSROOT}")
# What a check reads to build a tree afresh and pack it, and to pack or
# install this one.
set(fresh UPTIME_MS_SOURCE_DIR UPTIME_MS_CMAKE UPTIME_MS_CPACK UPTIME_MS_GENERATOR
  UPTIME_MS_MAKE_PROGRAM UPTIME_MS_CXX_COMPILER UPTIME_MS_LIBC)
set(this_tree UPTIME_MS_BUILD_DIR UPTIME_MS_CONFIG)

# uptime_ms_packaging_test(NAME CHECK [FRESH] [READS ...] [LABELS ...] [SET ...]
#   [FIXTURES_SETUP ...] [FIXTURES_REQUIRED ...]): the check CHECK as the
# case NAME; a FRESH one builds a tree of its own, one at a time.
function(uptime_ms_packaging_test name check)
  cmake_parse_arguments(PARSE_ARGV 2 case "FRESH" ""
    "READS;LABELS;SET;FIXTURES_SETUP;FIXTURES_REQUIRED")
  set(lock "")
  if(case_FRESH)
    set(lock RESOURCE_LOCK fresh-build)
  endif()
  uptime_ms_script_test(${name}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging_test.sh ${check}
    READS ${case_READS} SET ${case_SET}
    LABELS packaging ${case_LABELS}
    TIMEOUT 300
    FIXTURES_SETUP ${case_FIXTURES_SETUP}
    FIXTURES_REQUIRED ${case_FIXTURES_REQUIRED}
    ${lock})
endfunction()

uptime_ms_packaging_test(man.lint man_lint READS UPTIME_MS_SOURCE_DIR LABELS man)
uptime_ms_packaging_test(man.sections man_sections READS UPTIME_MS_SOURCE_DIR LABELS man)
foreach(how IN ITEMS option variable)
  uptime_ms_packaging_test(install.prefix_${how} install_prefix_${how}
    READS ${this_tree} UPTIME_MS_CMAKE UPTIME_MS_BINDIR UPTIME_MS_MANDIR LABELS install)
endforeach()
uptime_ms_packaging_test(install.same_modes_at_umask_077 install_umask
  READS ${this_tree} UPTIME_MS_CMAKE LABELS install)

# The packages of this build, of a fresh build for another processor and of
# a fresh dynamic one, each made and unpacked once by a fixture for the
# cases that read them.  The other processor is the i386 flavour's.
uptime_ms_flavour_named(i386 i386)
# The package driver queries the packages the fixture made, which needed
# these tools, with them.
find_program(UPTIME_MS_DPKG_DEB dpkg-deb)
find_program(UPTIME_MS_RPM rpm)
set(tools --dpkg-deb=${UPTIME_MS_DPKG_DEB} --rpm=${UPTIME_MS_RPM})
# The i386 packages where the i386 flavour is tested; where it does not
# build, their fixture skips for the flavour's reason.
set(sets shipped dynamic)
get_property(i386_tested GLOBAL PROPERTY UPTIME_MS_FLAVOUR_i386 SET)
get_property(i386_missing GLOBAL PROPERTY UPTIME_MS_FLAVOUR_i386)
if(i386_tested)
  list(INSERT sets 1 i386)
endif()
foreach(set IN LISTS sets)
  set(where
    UPTIME_MS_PACKAGES=${packages}/${set}
    UPTIME_MS_UNPACKED=${packages}/${set}-unpacked)
  set(reads ${this_tree} UPTIME_MS_CPACK)
  set(fresh_tree "")
  if(NOT set STREQUAL "shipped")
    set(tree ${packages}/${set}-tree)
    list(APPEND where UPTIME_MS_FRESH=${tree})
    set(reads ${fresh})
    set(fresh_tree FRESH)
  endif()
  if(set STREQUAL "i386")
    list(APPEND where UPTIME_MS_LIBC=system
      UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${i386_toolchain}.cmake)
    if(i386_missing)
      list(APPEND where "UPTIME_MS_UNBUILDABLE=the i386 flavour is skipped: ${i386_missing}")
    endif()
  elseif(set STREQUAL "dynamic")
    list(APPEND where UPTIME_MS_LIBC=system UPTIME_MS_FRESH_OPTIONS=-DUPTIME_MS_STATIC=OFF)
  endif()
  set(packages_${set} ${where})
  uptime_ms_packaging_test(package.${set}.made make_packages ${fresh_tree}
    READS ${reads} SET ${where} LABELS package FIXTURES_SETUP packages-${set})
endforeach()

# The binary each carries, and the machine each names.
list(REMOVE_ITEM sets dynamic)
foreach(set IN LISTS sets)
  if(set STREQUAL "shipped")
    set(built $<TARGET_FILE:uptime-ms>)
    set(libc ${shipped_libc})
  else()
    set(built ${packages}/i386-tree/uptime-ms)
    set(libc ${i386_libc})
  endif()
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

set(shipped SET ${packages_shipped} FIXTURES_REQUIRED packages-shipped)
uptime_ms_packaging_test(package.checksums checksums LABELS package ${shipped})
uptime_ms_packaging_test(package.deb.lintian deb_lintian LABELS package deb ${shipped})
uptime_ms_packaging_test(package.deb.control deb_control
  READS UPTIME_MS_VERSION UPTIME_MS_STATIC LABELS package deb ${shipped})
uptime_ms_packaging_test(package.deb.installs deb_installs
  READS UPTIME_MS_SOURCE_DIR LABELS package deb ${shipped})
uptime_ms_packaging_test(package.rpm.rpmlint rpm_rpmlint
  READS UPTIME_MS_SOURCE_DIR LABELS package rpm ${shipped})
uptime_ms_packaging_test(package.rpm.metadata rpm_metadata
  READS UPTIME_MS_VERSION UPTIME_MS_STATIC LABELS package rpm ${shipped})
uptime_ms_packaging_test(package.rpm.installs rpm_installs LABELS package rpm ${shipped})
uptime_ms_packaging_test(package.tgz.unpacks tgz_unpacks
  READS UPTIME_MS_SOURCE_DIR LABELS package tgz ${shipped})
uptime_ms_packaging_test(package.tgz.owned_by_root_and_unpacked_as_the_readme_says tgz_readme
  READS UPTIME_MS_SOURCE_DIR LABELS package tgz ${shipped})
uptime_ms_packaging_test(package.same_at_umask_077 packages_umask
  READS ${this_tree} UPTIME_MS_CPACK LABELS package ${shipped})

set(dynamic SET ${packages_dynamic} FIXTURES_REQUIRED packages-dynamic)
uptime_ms_packaging_test(package.dynamic_carries_its_dependencies dynamic_depends
  LABELS package ${dynamic})
uptime_ms_packaging_test(package.dynamic_needs_dpkg_shlibdeps dynamic_needs_shlibdeps
  READS UPTIME_MS_CPACK SET UPTIME_MS_CONFIG=Release LABELS package ${dynamic})

uptime_ms_packaging_test(package.reproducible_from_two_trees reproducible FRESH
  READS ${fresh} LABELS package)
uptime_ms_packaging_test(package.other_install_directories layout FRESH
  READS ${fresh} LABELS package)
uptime_ms_packaging_test(package.unlisted_processor_stops_cpack_not_the_build unlisted_processor
  FRESH READS ${fresh} LABELS package SET UPTIME_MS_LIBC=auto
    UPTIME_MS_TOOLCHAIN_FILE=${CMAKE_CURRENT_SOURCE_DIR}/unlisted-processor.cmake)
uptime_ms_packaging_test(package.same_at_umask_002_and_from_the_source_archive umask_and_archive
  FRESH READS ${fresh} UPTIME_MS_NAME LABELS package)
uptime_ms_packaging_test(package.source_is_the_last_commit source_archive
  READS UPTIME_MS_SOURCE_DIR UPTIME_MS_CMAKE UPTIME_MS_BUILD_DIR UPTIME_MS_NAME LABELS package)
uptime_ms_packaging_test(package.freebsd_port_lists_what_installs freebsd_port FRESH
  READS ${fresh} UPTIME_MS_FREEBSD_SYSROOT UPTIME_MS_VERSION LABELS package
  SET UPTIME_MS_LIBC=auto
    UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/freebsd-amd64.cmake)
uptime_ms_packaging_test(package.freebsd_layout_writes_where_freebsd_reads freebsd_paths FRESH
  READS ${fresh} UPTIME_MS_FREEBSD_SYSROOT LABELS package prometheus
  SET UPTIME_MS_LIBC=auto
    UPTIME_MS_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/freebsd-amd64.cmake)
