# The integrations on FreeBSD, in the freebsd-i386 flavour's VM (see
# tests/freebsd_vm.cmake): the tree built afresh for FreeBSD i386, as its
# port builds it, and installed into /usr/local there
# (integration.freebsd.install); one boot that runs each integration under
# FreeBSD's sh (freebsd_vm.sh, integration.freebsd.runs); and a case for
# each, integration.SYSTEM.on_freebsd, that reads its part.
get_property(chosen GLOBAL PROPERTY UPTIME_MS_FLAVOUR_freebsd-i386 SET)
if(NOT chosen)
  return()
endif()
set(systems nagios munin prometheus collectd zabbix monit)
# Where the flavour does not build, for its reason.
get_property(missing GLOBAL PROPERTY UPTIME_MS_FLAVOUR_freebsd-i386)
if(missing)
  set(missing "the freebsd-i386 flavour is skipped: ${missing}")
else()
  uptime_ms_freebsd_vm_missing(freebsd-i386 missing)
endif()
if(missing)
  uptime_ms_skipped_case(integration.freebsd "${missing}" integration freebsd-vm ${systems})
  return()
endif()

set(dir ${CMAKE_CURRENT_BINARY_DIR}/freebsd)
add_test(NAME integration.freebsd.install
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${dir}/build
    -DPAYLOAD=${dir}/payload -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/toolchains/freebsd-i386.cmake
    -DSYSROOT=${UPTIME_MS_FREEBSD_SYSROOT} -DGENERATOR=${UPTIME_MS_FRESH_GENERATOR}
    -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DSTANDIN=${CMAKE_CURRENT_SOURCE_DIR}/standin.sh
    -DLIBRARY=${PROJECT_SOURCE_DIR}/tests/lib.sh -P ${CMAKE_CURRENT_SOURCE_DIR}/freebsd_install.cmake)
set_tests_properties(integration.freebsd.install PROPERTIES
  TIMEOUT 300 FIXTURES_SETUP integration-freebsd-install)
uptime_ms_freebsd_vm_boot(integration.freebsd.runs freebsd-i386 ${dir}/payload
  ${CMAKE_CURRENT_SOURCE_DIR}/freebsd_vm.sh ${dir}/runs.log)
set_tests_properties(integration.freebsd.runs PROPERTIES
  FIXTURES_REQUIRED integration-freebsd-install FIXTURES_SETUP integration-freebsd)
set_property(TEST integration.freebsd.install integration.freebsd.runs
  PROPERTY LABELS integration freebsd-vm)
foreach(system IN LISTS systems)
  uptime_ms_freebsd_vm_result(integration.${system}.on_freebsd ${dir}/runs.log ${system})
  set_tests_properties(integration.${system}.on_freebsd PROPERTIES
    FIXTURES_REQUIRED integration-freebsd LABELS "integration;freebsd-vm;${system}")
endforeach()
