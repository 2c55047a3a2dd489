# Included by cmake_install.cmake, before anything is installed and after
# all of it: the directories the install makes are listed in
# install_manifest.txt after the files, deepest first, so that the README's
# uninstall (xargs rm -df) removes them after what they hold, and no
# directory that was there before.  As the files, without DESTDIR.
cmake_policy(VERSION 3.25)

# The directories there now, to the depth the install's reach: the prefix,
# its ancestors and what is below it, and the same of /etc where the
# configuration goes there (for /usr, as GNUInstallDirs has it).
function(uptime_ms_directories_before)
  set(tops ${CMAKE_INSTALL_PREFIX})
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    list(APPEND tops /etc)
  endif()
  set(found "")
  foreach(top IN LISTS tops)
    set(dir ${top})
    while(IS_DIRECTORY "$ENV{DESTDIR}${dir}" AND NOT dir STREQUAL "/")
      list(APPEND found ${dir})
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    set(pattern "$ENV{DESTDIR}${top}")
    foreach(depth RANGE 1 4)
      string(APPEND pattern /*)
      file(GLOB below LIST_DIRECTORIES true ${pattern})
      foreach(entry IN LISTS below)
        if(IS_DIRECTORY "${entry}")
          string(LENGTH "$ENV{DESTDIR}" length)
          string(SUBSTRING "${entry}" ${length} -1 entry)
          list(APPEND found ${entry})
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(UPTIME_MS_DIRECTORIES_BEFORE ${found} PARENT_SCOPE)
endfunction()

# Those the installed files are in, and their parents, that were not there.
function(uptime_ms_directories_made)
  set(made "")
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(dir ${file} DIRECTORY)
    while(NOT dir IN_LIST UPTIME_MS_DIRECTORIES_BEFORE AND IS_DIRECTORY "$ENV{DESTDIR}${dir}" AND
          NOT dir STREQUAL "/")
      list(APPEND made ${dir})
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  # Below a directory, its own come after it in order.
  list(SORT made)
  list(REVERSE made)
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} ${made} PARENT_SCOPE)
endfunction()
