cmake_policy(VERSION 3.25)
# Run by cpack on the packages it made, before it checksums and copies them.
# CPack writes each member of a .deb's ar archive with the mode its file
# got from the packer's umask; dpkg-deb writes 0644 whatever the umask, and
# so does this, in place, so that the .deb's bytes do not depend on it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(mode ${CPACK_TOPLEVEL_DIRECTORY}/ar-member-mode)
file(WRITE ${mode} "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${package} end)
  # An ar header is 60 bytes: name, time, owner, group, then the mode at 40
  # and the size at 48; each member's data is padded to an even length.
  set(header 8)
  while(header LESS end)
    file(READ ${package} fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 size)
    string(STRIP "${size}" size)
    math(EXPR at "${header} + 40")
    execute_process(
      COMMAND dd if=${mode} of=${package} bs=1 seek=${at} count=8 conv=notrunc status=none
      COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
