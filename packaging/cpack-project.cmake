cmake_policy(VERSION 3.25)
# Read by cpack once for each generator, before it packs.

# Package bytes depend on the source alone: times come from SOURCE_DATE_EPOCH,
# which is, unless the caller sets it, the commit's time: as git archive
# wrote it into source-date-epoch in a source archive, or, in a checkout,
# its last commit's.  Only the release date is left.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS ${CPACK_UPTIME_MS_SOURCE_DIR}/packaging/source-date-epoch epoch
    REGEX "^[0-9]+$")
  if(NOT epoch MATCHES "^[0-9]+$" AND CPACK_UPTIME_MS_GIT)
    # A checkout of this tree, not a tree unpacked inside another one.
    execute_process(
      COMMAND ${CPACK_UPTIME_MS_GIT} -c safe.directory=${CPACK_UPTIME_MS_SOURCE_DIR}
        -C ${CPACK_UPTIME_MS_SOURCE_DIR} rev-parse --show-toplevel
      RESULT_VARIABLE failed OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT failed AND top STREQUAL CPACK_UPTIME_MS_SOURCE_DIR)
      execute_process(
        COMMAND ${CPACK_UPTIME_MS_GIT} -c safe.directory=${CPACK_UPTIME_MS_SOURCE_DIR}
          -C ${CPACK_UPTIME_MS_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE epoch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch ${CPACK_UPTIME_MS_RELEASE_EPOCH})
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# Left to itself CPack would name the build host's architecture.
if((CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE) OR
   (CPACK_GENERATOR STREQUAL "RPM" AND NOT CPACK_RPM_PACKAGE_ARCHITECTURE))
  message(FATAL_ERROR "uptime-ms: no ${CPACK_GENERATOR} architecture is known for the processor "
    "'${CPACK_UPTIME_MS_PROCESSOR}': add its row to the machine table in cmake/flavours.cmake")
endif()

if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  # Without it CPack packs a dynamic binary with no dependencies at all.  It
  # runs dpkg, so it counts only where PATH finds it.
  find_program(UPTIME_MS_SHLIBDEPS dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
  if(NOT UPTIME_MS_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is needed to find the dependencies of a "
      "dynamically linked binary (Debian: install dpkg-dev)")
  endif()
endif()

# The .rpm installs the glue where Fedora's packages read it
# (integrations/consumers.cmake); the others, in the build's own layout.
set(ENV{UPTIME_MS_LAYOUT} "")
if(CPACK_GENERATOR STREQUAL "RPM")
  set(ENV{UPTIME_MS_LAYOUT} fedora)
  set(prefix /usr)
  if(CPACK_PACKAGING_INSTALL_PREFIX)
    set(prefix ${CPACK_PACKAGING_INSTALL_PREFIX})
  endif()
  set(CPACK_RPM_USER_FILELIST "%license ${prefix}/${CPACK_UPTIME_MS_DOCDIR}/LICENSE")
endif()
