# Run by CPack on the staged tree before it packs it: what Debian policy asks of
# a .deb that the install rules, shared with the other packages, do not do.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB_RECURSE licences "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/LICENSE")
foreach(licence IN LISTS licences)
  get_filename_component(doc "${licence}" DIRECTORY)
  file(RENAME "${licence}" "${doc}/copyright")
endforeach()
