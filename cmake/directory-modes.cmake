# Included by the install scripts: the directories they install into are
# made 0755, whatever the installer's umask.  CMake's own rules make them
# with CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS through the umask, which
# can take permissions away but not give them.  Directories there already
# are left as they are.
cmake_policy(VERSION 3.25)

function(uptime_ms_make_directory dir)
  if(NOT IS_DIRECTORY ${dir})
    get_filename_component(parent ${dir} DIRECTORY)
    uptime_ms_make_directory(${parent})
    file(MAKE_DIRECTORY ${dir})
    file(CHMOD ${dir} PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

# DIR as an install() DESTINATION names it: below the prefix, unless
# absolute; below DESTDIR either way.
function(uptime_ms_make_install_directory dir)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir ${CMAKE_INSTALL_PREFIX}/${dir})
  endif()
  uptime_ms_make_directory($ENV{DESTDIR}${dir})
endfunction()
