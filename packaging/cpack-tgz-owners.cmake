cmake_policy(VERSION 3.25)
# Run by cpack on the packages it made, before it checksums and copies them.
# CPack's .tar.gz records the packer's user and group in every entry, and an
# entry for every directory: unpacked by root into /usr/local, it would give
# the packer those files, and bin, share and the others too.  The staged
# tree is packed again by GNU tar, every entry root's, sorted, with the
# times of the other packages, and with no entry for a directory it shares
# with others: tar leaves those as it finds them, and makes those missing.
# Its own directories, named after it, and all below them, keep their
# entries, so that an uninstall by the listing removes them too.
if(NOT CPACK_GENERATOR STREQUAL "TGZ")
  return()
endif()
execute_process(COMMAND ${CPACK_UPTIME_MS_TAR} --version
  OUTPUT_VARIABLE version ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR NOT version MATCHES "GNU tar")
  message(FATAL_ERROR "the .tar.gz is packed by GNU tar, which makes it root's whoever packs it: "
    "'${CPACK_UPTIME_MS_TAR}' is not GNU tar (FreeBSD: pkg install gtar)")
endif()

set(base ${CPACK_TEMPORARY_DIRECTORY})
set(top "")
if(CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
  get_filename_component(base ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
  get_filename_component(top ${CPACK_TEMPORARY_DIRECTORY} NAME)
  set(top ${top}/)
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true RELATIVE ${CPACK_TEMPORARY_DIRECTORY}
  ${CPACK_TEMPORARY_DIRECTORY}/*)
set(entries "")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY}/${path} AND
     NOT IS_SYMLINK ${CPACK_TEMPORARY_DIRECTORY}/${path} AND
     NOT "/${path}/" MATCHES "/${CPACK_PACKAGE_NAME}/")
    continue()
  endif()
  list(APPEND entries ${top}${path})
endforeach()
list(SORT entries)
list(JOIN entries "\n" lines)
set(list ${CPACK_TOPLEVEL_DIRECTORY}/tgz-entries)
file(WRITE ${list} "${lines}\n")

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${CPACK_UPTIME_MS_TAR} -C ${base} -cf -
      --format=gnu --owner=root:0 --group=root:0 --mtime=@$ENV{SOURCE_DATE_EPOCH}
      --no-recursion --verbatim-files-from --files-from=${list}
    COMMAND ${CPACK_UPTIME_MS_GZIP} -9n
    OUTPUT_FILE ${package}.repacked
    COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${package}.repacked ${package})
endforeach()
