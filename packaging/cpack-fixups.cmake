cmake_policy(VERSION 3.25)
# Run by cpack on the staged files before it packs them.  The paths come from
# the build's configured directories; a file that is not where they say is an
# error, not something to skip.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(program ${root}/${CPACK_UPTIME_MS_BINDIR}/uptime-ms)
set(page ${root}/${CPACK_UPTIME_MS_MANDIR}/man1/uptime-ms.1)
set(doc ${root}/${CPACK_UPTIME_MS_DOCDIR})
foreach(file IN ITEMS ${program} ${page} ${doc}/LICENSE)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "cpack-fixups: ${file} is not in the staged tree")
  endif()
endforeach()

# The compiler's version note is of no use to a user.
if(CPACK_UPTIME_MS_OBJCOPY)
  execute_process(COMMAND ${CPACK_UPTIME_MS_OBJCOPY} --remove-section=.comment ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endif()

# Both distributions ship their pages compressed, without names or times.
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  execute_process(COMMAND ${CPACK_UPTIME_MS_GZIP} -9n ${page} COMMAND_ERROR_IS_FATAL ANY)
endif()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# What Debian policy asks of a .deb beyond the shared install rules: the
# changelog, the licence as copyright, and the override for the deliberately
# static binary.
file(RENAME ${doc}/LICENSE ${doc}/copyright)
file(COPY_FILE ${CPACK_UPTIME_MS_SOURCE_DIR}/packaging/debian/changelog ${doc}/changelog)
execute_process(COMMAND ${CPACK_UPTIME_MS_GZIP} -9n ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_UPTIME_MS_STATIC)
  set(overrides ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides)
  file(MAKE_DIRECTORY ${overrides})
  file(COPY_FILE ${CPACK_UPTIME_MS_SOURCE_DIR}/packaging/debian/lintian-overrides
    ${overrides}/uptime-ms)
endif()
