# The consumers: what each monitoring system is given, where, and what a
# removal does to the operator's set-up; every fact of a glue file is
# stated here once.  integrations/CMakeLists.txt installs the rows,
# directories.cmake makes the overridable directories of them, the
# maintainer scripts take their links from them, and the build writes each
# layout's rows (uptime_ms_consumer_rows) for the install case, the purge
# check, the FreeBSD VM and the benchmark.  The README's Use tables, the
# manual's FILES and pkg-plist are written for their readers and held to
# these rows by integration.documented_paths.
include_guard()

# The layouts: debian, for the .deb and any other install on Linux, the
# plain prefix included (cmake --install elsewhere); fedora, for the .rpm;
# freebsd, for the port and any other install on FreeBSD.
#
# The rows, one for each installed file:
#   consumer   the systems that read it, the cases' labels, comma-separated
#   glue       its template, integrations/NAME.in
#   file       its installed name
#   mode       program (executable), config (below the configuration
#              directory: /etc for a /usr install, kept by the packages as
#              configuration) or data
#   variable   the cache variable that overrides its directory in the
#              build's own layout, or -
#   debian, fedora, freebsd
#              its directory in each layout, below the prefix, or below the
#              configuration directory for a config file; - for none.
#              @LIBEXECDIR@ is CMAKE_INSTALL_LIBEXECDIR; @LIB@ the .rpm's
#              machine's %{_lib} (lib64 on a 64-bit one).  DIR>LINKS: the
#              operator turns it on by a link of the same name in LINKS,
#              below the configuration directory
#   packages   the Debian packages that bring its consumer, comma-separated
#   test       the integration cases that run it, comma-separated
#   removal    what a removal does to that link: aside/SERVICE/ACTION (put
#              aside until the package is back, and SERVICE told to
#              ACTION, restart or reload, before the file goes), kept (left,
#              as the file it points at stays), or -
#   purge      what a purge (the .rpm's erase) does to it: unlinked, or -
set(UPTIME_MS_CONSUMER_COLUMNS consumer glue file mode variable debian fedora freebsd packages test removal purge)
set(UPTIME_MS_CONSUMERS
  # consumer      glue                         file                         mode    variable                     debian                                 fedora                    freebsd                        packages                                   test                                removal                   purge
  "nagios         check_uptime_ms              check_uptime_ms              program UPTIME_MS_NAGIOS_PLUGIN_DIR  lib/nagios/plugins                     @LIB@/nagios/plugins      libexec/nagios                 nagios4-core                               nagios.plugin_states                -                         -"
  "munin          uptime_ms                    uptime_ms                    program UPTIME_MS_MUNIN_PLUGIN_DIR   share/munin/plugins>munin/plugins      share/munin/plugins>munin/plugins share/munin/plugins>munin/plugins munin-node                      munin.run                           aside/munin-node/restart  unlinked"
  "prometheus     prometheus-textfile          prometheus-textfile          program -                            @LIBEXECDIR@/uptime-ms                 @LIBEXECDIR@/uptime-ms    @LIBEXECDIR@/uptime-ms         prometheus-node-exporter                   prometheus.node_exporter            -                         -"
  "collectd       collectd-exec                collectd-exec                program -                            @LIBEXECDIR@/uptime-ms                 @LIBEXECDIR@/uptime-ms    @LIBEXECDIR@/uptime-ms         collectd-core                              collectd.exec                       -                         -"
  "zabbix,monit   bounded                      bounded                      program -                            @LIBEXECDIR@/uptime-ms                 @LIBEXECDIR@/uptime-ms    @LIBEXECDIR@/uptime-ms         zabbix-agent,monit                         zabbix.agentd,monit.check_program   -                         -"
  # The drop-ins.  Those that start work of their own (collectd, cron,
  # Monit) are off until the operator turns them on, as is Icinga 2's
  # command on Debian (FreeBSD's port has no directory for it to wait in);
  # NRPE's and Nagios's commands and the Zabbix item run only when a server
  # asks for them.  On FreeBSD each is read once an include in the port's
  # own configuration names it (README), but Icinga 2's conf.d and cron's;
  # Zabbix's directory carries the major version of its port.  The .rpm
  # leaves out what Fedora's packages have no established place for
  # (README).
  "nagios         nrpe.cfg                     uptime-ms.cfg                config  UPTIME_MS_NRPE_DIR           nagios/nrpe.d                          nrpe.d                    nrpe.d                         nagios-nrpe-server,nagios-nrpe-plugin      nagios.through_nrpe                 -                         -"
  "nagios         nagios-command.cfg           uptime-ms.cfg                config  UPTIME_MS_NAGIOS_COMMAND_DIR nagios-plugins/config                  -                         nagios/objects                 nagios4-core                               nagios.scheduled_by_nagios4         -                         -"
  "nagios         icinga2.conf                 uptime-ms.conf               config  UPTIME_MS_ICINGA2_DIR        icinga2/conf-available>icinga2/conf.d  -                         icinga2/conf.d                 icinga2-bin                                nagios.icinga2_check_command        kept                      unlinked"
  "zabbix         zabbix-agent.conf            uptime-ms.conf               config  UPTIME_MS_ZABBIX_AGENTD_DIR  zabbix/zabbix_agentd.conf.d            -                         zabbix7/zabbix_agentd.conf.d   zabbix-agent                               zabbix.agentd                       -                         -"
  "zabbix         zabbix-agent.conf            uptime-ms.conf               config  UPTIME_MS_ZABBIX_AGENT2_DIR  zabbix/zabbix_agent2.d                 -                         -                              zabbix-agent2                              zabbix.agent2                       -                         -"
  "collectd       collectd.conf                uptime-ms.conf               config  UPTIME_MS_COLLECTD_DIR       collectd/collectd.conf.d               collectd.d                collectd.d                     collectd-core                              collectd.exec                       -                         -"
  "monit          monitrc                      uptime-ms                    config  UPTIME_MS_MONIT_DIR          monit/conf-available>monit/conf-enabled monit.d                  monit.d                        monit                                      monit.check_program                 aside/monit/reload        unlinked"
  "snmp           snmpd.conf                   uptime-ms.conf               config  UPTIME_MS_SNMPD_DIR          snmp/snmpd.conf.d                      -                         snmp/snmpd.conf.d              snmpd,snmp                                 snmp.extend                         -                         -"
  "prometheus     prometheus-textfile.crontab  uptime-ms                    config  UPTIME_MS_CRON_DIR           cron.d                                 -                         cron.d                         prometheus-node-exporter                   prometheus.node_exporter            -                         -"
  # The units, where systemd is.
  "prometheus     uptime-ms-prometheus.service uptime-ms-prometheus.service data    UPTIME_MS_SYSTEMD_UNIT_DIR   lib/systemd/system                     -                         -                              systemd                                    prometheus.service_sandboxed        -                         -"
  "prometheus     uptime-ms-prometheus.timer   uptime-ms-prometheus.timer   data    UPTIME_MS_SYSTEMD_UNIT_DIR   lib/systemd/system                     -                         -                              systemd                                    prometheus.node_exporter            -                         -"
)

# The layout a build on this system installs in.
function(uptime_ms_build_layout out)
  set(layout debian)
  if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
    set(layout freebsd)
  endif()
  set(${out} ${layout} PARENT_SCOPE)
endfunction()

# uptime_ms_consumer_cell(CELL LIBEXECDIR LIB DIR LINKS): CELL's directory
# and its links' directory ("" for none), with @LIBEXECDIR@ and @LIB@ put in.
function(uptime_ms_consumer_cell cell libexecdir lib dir links)
  set(links_dir "")
  if(cell MATCHES "^([^>]*)>(.*)$")
    set(cell ${CMAKE_MATCH_1})
    set(links_dir ${CMAKE_MATCH_2})
  endif()
  string(REPLACE "@LIBEXECDIR@" "${libexecdir}" cell "${cell}")
  string(REPLACE "@LIB@" "${lib}" cell "${cell}")
  set(${dir} "${cell}" PARENT_SCOPE)
  set(${links} "${links_dir}" PARENT_SCOPE)
endfunction()

# uptime_ms_consumers(LAYOUT OUT [LIBEXECDIR dir] [LIB lib] [OVERRIDES]):
# OUT, the rows LAYOUT installs, each "GLUE DIR MODE FILE LINKS CONSUMER
# TEST REMOVAL PURGE" (LINKS -, for none), the directories the libexec
# directory given (libexec by default) and the lib given (lib64); with
# OVERRIDES, each row with a variable takes that variable's directory.
function(uptime_ms_consumers layout out)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OVERRIDES" "LIBEXECDIR;LIB" "")
  if(NOT arg_LIBEXECDIR)
    set(arg_LIBEXECDIR libexec)
  endif()
  if(NOT arg_LIB)
    set(arg_LIB lib64)
  endif()
  set(rows "")
  foreach(row IN LISTS UPTIME_MS_CONSUMERS)
    uptime_ms_table_row("${row}" "${UPTIME_MS_CONSUMER_COLUMNS}" c)
    uptime_ms_consumer_cell("${c_${layout}}" "${arg_LIBEXECDIR}" "${arg_LIB}" dir links)
    if(arg_OVERRIDES AND NOT c_variable STREQUAL "-")
      set(dir "${${c_variable}}")
      if(dir STREQUAL "")
        set(dir -)
      endif()
    endif()
    if(dir STREQUAL "-")
      continue()
    endif()
    if(links STREQUAL "")
      set(links -)
    endif()
    list(APPEND rows "${c_glue} ${dir} ${c_mode} ${c_file} ${links} ${c_consumer} ${c_test} ${c_removal} ${c_purge}")
  endforeach()
  set(${out} "${rows}" PARENT_SCOPE)
endfunction()

# uptime_ms_consumer_fields(ROW): glue, dir, mode, name, links, consumer,
# test, removal and purge set to the fields of ROW, one of
# uptime_ms_consumers' rows, in the caller's scope.
set(UPTIME_MS_CONSUMER_ROW_FIELDS glue dir mode name links consumer test removal purge)
macro(uptime_ms_consumer_fields row)
  separate_arguments(uptime_ms_consumer_values UNIX_COMMAND "${row}")
  foreach(uptime_ms_consumer_field IN ZIP_LISTS UPTIME_MS_CONSUMER_ROW_FIELDS uptime_ms_consumer_values)
    set(${uptime_ms_consumer_field_0} "${uptime_ms_consumer_field_1}")
  endforeach()
endmacro()

# uptime_ms_consumer_file(ROWS FILE BINDIR SYSCONFDIR): FILE, a line for
# each of ROWS (uptime_ms_consumers'):
#   glue path mode names link removal purge consumer
# path, the installed file below the prefix (a config file's below
# SYSCONFDIR there, which may be absolute); mode, 755 or 644; names, what
# its template names of the install (@UPTIME_MS@, @INSTALLED_GLUE@), each
# below the prefix, comma-separated, or -; link, the operator's link below
# the prefix, or -.  For the shell cases and the benchmark.
function(uptime_ms_consumer_file rows file bindir sysconfdir)
  macro(below mode dir out)
    if(${mode} STREQUAL "config")
      set(${out} ${sysconfdir}/${dir})
    else()
      set(${out} ${dir})
    endif()
  endmacro()
  foreach(row IN LISTS rows)
    uptime_ms_consumer_fields("${row}")
    below(mode ${dir} at)
    string(MAKE_C_IDENTIFIER ${glue} variable)
    string(TOUPPER ${variable} variable)
    if(NOT DEFINED path_${variable})
      set(path_${variable} ${at}/${name})
    endif()
  endforeach()
  set(lines "")
  foreach(row IN LISTS rows)
    uptime_ms_consumer_fields("${row}")
    below(mode ${dir} at)
    set(octal 644)
    if(mode STREQUAL "program")
      set(octal 755)
    endif()
    file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${glue}.in template)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${glue}.in)
    # The watchdog, pasted in at install, names the program.
    if(template MATCHES "@UPTIME_MS_WATCHDOG@")
      file(READ ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/watchdog.sh watchdog)
      string(APPEND template "${watchdog}")
    endif()
    string(REGEX MATCHALL "@(UPTIME_MS|INSTALLED_[A-Z0-9_]+)@" named "${template}")
    list(REMOVE_DUPLICATES named)
    set(names "")
    foreach(word IN LISTS named)
      string(REGEX REPLACE "^@INSTALLED_(.*)@$" "\\1" word "${word}")
      if(word STREQUAL "@UPTIME_MS@")
        list(APPEND names ${bindir}/uptime-ms)
      elseif(DEFINED path_${word})
        list(APPEND names ${path_${word}})
      endif()
    endforeach()
    list(JOIN names "," names)
    if(names STREQUAL "")
      set(names -)
    endif()
    # With no link, a removal and a purge have nothing of the operator's.
    set(link -)
    if(links STREQUAL "-")
      set(removal -)
      set(purge -)
    else()
      set(link ${sysconfdir}/${links}/${name})
    endif()
    string(APPEND lines "${glue} ${at}/${name} ${octal} ${names} ${link} ${removal} ${purge} ${consumer}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${lines}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/consumers.cmake)
endfunction()
