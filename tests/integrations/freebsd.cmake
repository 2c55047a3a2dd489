# The integrations on FreeBSD, in the VM of each FreeBSD flavour below (see
# tests/freebsd_vm.cmake), ARCH its processor: the tree built afresh with
# the flavour's toolchain, as its port builds it, and installed into
# /usr/local there (integration.freebsd_ARCH.install); one boot that runs
# each integration under FreeBSD's sh (freebsd_vm.sh,
# integration.freebsd_ARCH.runs); and a case for each,
# integration.SYSTEM.on_freebsd_ARCH, that reads its part.
# The systems are those the consumer table installs for on FreeBSD.
set(systems "")
foreach(row IN LISTS UPTIME_MS_CONSUMERS)
  uptime_ms_table_row("${row}" "${UPTIME_MS_CONSUMER_COLUMNS}" consumer)
  if(NOT consumer_freebsd STREQUAL "-")
    string(REPLACE "," ";" consumer_consumer "${consumer_consumer}")
    list(APPEND systems ${consumer_consumer})
  endif()
endforeach()
list(REMOVE_DUPLICATES systems)
foreach(flavour IN ITEMS freebsd-amd64 freebsd-i386)
  get_property(chosen GLOBAL PROPERTY UPTIME_MS_FLAVOUR_${flavour} SET)
  if(NOT chosen)
    continue()
  endif()
  string(REPLACE "-" "_" arch ${flavour})
  set(labels integration freebsd-vm ${flavour})
  # Where the flavour does not build, for its reason.
  get_property(missing GLOBAL PROPERTY UPTIME_MS_FLAVOUR_${flavour})
  if(missing)
    set(missing "the ${flavour} flavour is skipped: ${missing}")
  else()
    uptime_ms_freebsd_vm_missing(${flavour} missing)
  endif()
  if(missing)
    uptime_ms_skipped_case(integration.${arch} "${missing}" ${labels} ${systems})
    continue()
  endif()

  uptime_ms_flavour_named(${flavour} row)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${arch})
  add_test(NAME integration.${arch}.install
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${dir}/build
      -DPAYLOAD=${dir}/payload -DTOOLCHAIN=${PROJECT_SOURCE_DIR}/cmake/toolchains/${row_toolchain}.cmake
      -DSYSROOT=${${row_sysroot}} -DGENERATOR=${UPTIME_MS_FRESH_GENERATOR}
      -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DSTANDIN=${CMAKE_CURRENT_SOURCE_DIR}/standin.sh
      -DLIBRARY=${PROJECT_SOURCE_DIR}/tests/lib.sh "-DSYSTEMS=${systems}" -P ${CMAKE_CURRENT_SOURCE_DIR}/freebsd_install.cmake)
  set_tests_properties(integration.${arch}.install PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP integration-${arch}-install)
  uptime_ms_freebsd_vm_boot(integration.${arch}.runs ${flavour} ${dir}/payload
    ${CMAKE_CURRENT_SOURCE_DIR}/freebsd_vm.sh ${dir}/runs.log)
  set_tests_properties(integration.${arch}.runs PROPERTIES
    FIXTURES_REQUIRED integration-${arch}-install FIXTURES_SETUP integration-${arch})
  set_property(TEST integration.${arch}.install integration.${arch}.runs PROPERTY LABELS ${labels})
  foreach(system IN LISTS systems)
    uptime_ms_freebsd_vm_result(integration.${system}.on_${arch} ${dir}/runs.log ${system})
    set_tests_properties(integration.${system}.on_${arch} PROPERTIES
      FIXTURES_REQUIRED integration-${arch} LABELS "${labels};${system}")
  endforeach()
endforeach()
