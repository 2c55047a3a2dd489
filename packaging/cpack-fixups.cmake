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

# CPack makes the packaging prefix's directories (/usr) before it installs,
# with the install's modes through the umask: they are 0755 whatever it is.
file(RELATIVE_PATH prefix ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${root})
string(REPLACE "/" ";" prefix "${prefix}")
set(dir ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
foreach(name IN LISTS prefix)
  set(dir ${dir}/${name})
  file(CHMOD ${dir} PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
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

# Every file in /etc is the operator's to edit: each package keeps the
# operator's edits across upgrades and reinstalls, and the .deb's purge
# removes them, as debhelper and Fedora's packaging guidelines have it.
file(GLOB_RECURSE configuration LIST_DIRECTORIES false RELATIVE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
  ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/etc/*)
list(TRANSFORM configuration PREPEND /)
list(SORT configuration)
if(CPACK_GENERATOR STREQUAL "RPM")
  foreach(file IN LISTS configuration)
    string(APPEND CPACK_RPM_USER_FILELIST ";%config(noreplace) ${file}")
  endforeach()
endif()

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
if(configuration)
  list(JOIN configuration "\n" lines)
  set(conffiles ${CPACK_TOPLEVEL_DIRECTORY}/conffiles)
  file(WRITE ${conffiles} "${lines}\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${conffiles})
endif()
# What Debian policy asks of a .deb beyond the shared install rules: the
# changelog, the licence as copyright, and the override for the deliberately
# static binary.
# Their modes are set here, not taken from the checkout or the builder's
# umask (gzip keeps the mode it finds).
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(directory_mode ${file_mode} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(RENAME ${doc}/LICENSE ${doc}/copyright)
file(COPY_FILE ${CPACK_UPTIME_MS_SOURCE_DIR}/packaging/debian/changelog ${doc}/changelog)
file(CHMOD ${doc}/changelog PERMISSIONS ${file_mode})
execute_process(COMMAND ${CPACK_UPTIME_MS_GZIP} -9n ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
if(CPACK_UPTIME_MS_STATIC)
  set(lintian ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian)
  file(MAKE_DIRECTORY ${lintian}/overrides)
  file(CHMOD ${lintian} ${lintian}/overrides PERMISSIONS ${directory_mode})
  file(COPY_FILE ${CPACK_UPTIME_MS_SOURCE_DIR}/packaging/debian/lintian-overrides
    ${lintian}/overrides/uptime-ms)
  file(CHMOD ${lintian}/overrides/uptime-ms PERMISSIONS ${file_mode})
endif()
