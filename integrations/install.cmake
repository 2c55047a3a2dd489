# Included by cmake_install.cmake, at install time, with the UPTIME_MS_*
# variables CMakeLists.txt sets before it.
cmake_policy(VERSION 3.25)
# The directories these files need, 0755 whatever the umask.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/directory-modes.cmake)

function(uptime_ms_install_integrations)
  # What the files name: the prefix installed into, without DESTDIR.  CPack
  # stages an archive (no DESTDIR, and not cmake -P) with its staging
  # directory as the prefix; whoever unpacks it unpacks it into the packaging
  # prefix, or else into the configured one.  $root is where the file system's
  # root is staged, for the files outside the prefix.
  set(prefix ${CMAKE_INSTALL_PREFIX})
  set(root "")
  if(NOT DEFINED CMAKE_SCRIPT_MODE_FILE AND "$ENV{DESTDIR}" STREQUAL "" AND
     prefix MATCHES "/_CPack_Packages/[^/]+/[^/]+/[^/]+(/.*)?$")
    set(prefix ${UPTIME_MS_CONFIGURED_PREFIX})
    if(CMAKE_MATCH_1)
      set(prefix ${CMAKE_MATCH_1})
    endif()
    string(LENGTH "${CMAKE_MATCH_1}" length)
    string(LENGTH "${CMAKE_INSTALL_PREFIX}" staged)
    math(EXPR staged "${staged} - ${length}")
    string(SUBSTRING "${CMAKE_INSTALL_PREFIX}" 0 ${staged} root)
  endif()

  # The path a file of MODE in DIR is known by, below PREFIX.  As in
  # GNUInstallDirs, the configuration of a /usr install is in /etc.
  macro(under prefix dir mode out)
    if(IS_ABSOLUTE "${dir}")
      set(${out} ${dir})
    elseif("${mode}" STREQUAL "config" AND "${prefix}" STREQUAL "/usr")
      set(${out} /${dir})
    else()
      set(${out} ${prefix}/${dir})
    endif()
  endmacro()
  # Each path lands in sh, systemd, cron and the agents' own formats alike:
  # only characters that mean nothing more to any of them.
  macro(bake variable path)
    if(NOT "${path}" MATCHES "^[A-Za-z0-9_./+-]+$")
      message(FATAL_ERROR "uptime-ms: the integrations cannot name ${path}: "
        "install into a prefix of letters, digits and _ . / + - only")
    endif()
    set(${variable} ${path})
  endmacro()
  # A line of UPTIME_MS_INTEGRATIONS, its configuration's directory below
  # the configuration directory.
  macro(read_fields line)
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(GET fields 0 name)
    list(GET fields 1 dir)
    list(GET fields 2 mode)
    list(GET fields 3 file)
    set(below_etc ${dir})
    if(mode STREQUAL "config")
      set(dir ${UPTIME_MS_SYSCONFDIR}/${dir})
    endif()
  endmacro()
  under(${prefix} ${UPTIME_MS_BINDIR} program bindir)
  bake(UPTIME_MS ${bindir}/uptime-ms)
  foreach(line IN LISTS UPTIME_MS_INTEGRATIONS)
    read_fields("${line}")
    under(${prefix} ${dir} ${mode} installed)
    string(MAKE_C_IDENTIFIER ${name} variable)
    string(TOUPPER ${variable} variable)
    bake(INSTALLED_${variable} ${installed}/${file})
  endforeach()

  # What a figure is, as every consumer takes uptime-ms's output: 1 to this
  # many digits, no leading zero; 18 stay exact in the shells' arithmetic,
  # 64-bit in dash and FreeBSD's sh alike.  The glue scripts ask the
  # watchdog's figure, Monit's check matches this regular expression.
  set(UPTIME_MS_FIGURE_DIGITS 18)
  math(EXPR more "${UPTIME_MS_FIGURE_DIGITS} - 1")
  set(UPTIME_MS_FIGURE_REGEX "^[1-9][0-9]{0,${more}}$")
  # The metric and its file, as the package's removal and the suite read them.
  include(${CMAKE_CURRENT_LIST_DIR}/prometheus.cmake)
  # The watchdog, written once, pasted into each script that bounds a run of
  # uptime-ms: no file of its own for them to find at run time.
  file(READ ${UPTIME_MS_INTEGRATIONS_SOURCE_DIR}/watchdog.sh watchdog)
  string(REGEX REPLACE "^# shellcheck shell=sh\n" "" watchdog "${watchdog}")
  string(STRIP "${watchdog}" watchdog)
  string(CONFIGURE "${watchdog}" UPTIME_MS_WATCHDOG @ONLY)

  string(SHA256 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(stage ${UPTIME_MS_INTEGRATIONS_STAGE_DIR}/${key})
  foreach(line IN LISTS UPTIME_MS_INTEGRATIONS)
    read_fields("${line}")
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    if(mode STREQUAL "program")
      list(APPEND permissions OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    configure_file(${UPTIME_MS_INTEGRATIONS_SOURCE_DIR}/${name}.in ${stage}/${name} @ONLY)
    # configure_file keeps an unchanged file's time, which the install
    # keeps too: a file staged before the last commit would keep its older
    # time in the .rpm, where a fresh tree's takes the commit's.
    file(TOUCH_NOCREATE ${stage}/${name})
    # Outside the staged prefix, the file goes below the staged root.
    under(${prefix} ${dir} ${mode} known)
    under(${CMAKE_INSTALL_PREFIX} ${dir} ${mode} destination)
    string(FIND "${known}" "${prefix}/" at)
    if(NOT at EQUAL 0)
      set(destination ${root}${known})
    endif()
    # A sample, at the file's path below the configuration directory; the
    # file's own directory is made for pkg to copy it into, empty.
    if(mode STREQUAL "config" AND UPTIME_MS_SAMPLES_DIR)
      uptime_ms_make_directory($ENV{DESTDIR}${destination})
      set(destination ${CMAKE_INSTALL_PREFIX}/${UPTIME_MS_SAMPLES_DIR}/${below_etc})
    endif()
    uptime_ms_make_directory($ENV{DESTDIR}${destination})
    file(INSTALL ${stage}/${name} DESTINATION ${destination} PERMISSIONS ${permissions}
      RENAME ${file})
  endforeach()
  # file(INSTALL) lists what it installs here, for install_manifest.txt.
  set(CMAKE_INSTALL_MANIFEST_FILES ${CMAKE_INSTALL_MANIFEST_FILES} PARENT_SCOPE)
endfunction()
uptime_ms_install_integrations()
