# Where the consumers look for what is installed for them; the test suite
# reads these too.  First their drop-ins, relative to the configuration
# directory (/etc for a /usr install), as Debian's packages of each read them.
set(UPTIME_MS_NRPE_DIR nagios/nrpe.d CACHE STRING "NRPE's include_dir")
set(UPTIME_MS_ZABBIX_AGENTD_DIR zabbix/zabbix_agentd.conf.d CACHE STRING
  "The Zabbix agent's Include directory")
set(UPTIME_MS_ZABBIX_AGENT2_DIR zabbix/zabbix_agent2.d CACHE STRING
  "Zabbix agent 2's Include directory")
set(UPTIME_MS_COLLECTD_DIR collectd/collectd.conf.d CACHE STRING "collectd's Include directory")
set(UPTIME_MS_MONIT_DIR monit/conf-available CACHE STRING
  "Where Monit's optional checks wait to be linked into conf-enabled")
set(UPTIME_MS_CRON_DIR cron.d CACHE STRING "cron's directory of system crontabs")
set(UPTIME_MS_NAGIOS_COMMAND_DIR nagios-plugins/config CACHE STRING
  "Where Nagios Core and Naemon read the plugins' command definitions")
set(UPTIME_MS_ICINGA2_DIR icinga2/conf-available CACHE STRING
  "Where Icinga 2's CheckCommand waits to be linked into conf.d")
# Then their plugins and units, relative to the prefix.  FreeBSD's ports
# keep Nagios plugins in libexec/nagios.
set(nagios_plugin_dir lib/nagios/plugins)
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  set(nagios_plugin_dir libexec/nagios)
endif()
set(UPTIME_MS_NAGIOS_PLUGIN_DIR ${nagios_plugin_dir} CACHE STRING
  "Where the Nagios plugin installs, relative to the prefix (Fedora: lib64/nagios/plugins)")
set(UPTIME_MS_MUNIN_PLUGIN_DIR share/munin/plugins CACHE STRING
  "Where the Munin plugin installs, relative to the prefix")
set(UPTIME_MS_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
  "Where the systemd units install, relative to the prefix")
# Where the node exporter's textfile collector reads, an absolute path: on
# FreeBSD, what its rc script passes.
set(textfile_dir /var/lib/prometheus/node-exporter)
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  set(textfile_dir /var/tmp/node_exporter)
endif()
set(UPTIME_MS_PROMETHEUS_TEXTFILE_DIR ${textfile_dir} CACHE PATH
  "The node exporter's textfile collector directory, which the crontab line and the timer write to")
# It lands in sh, systemd and cron alike.
if(NOT UPTIME_MS_PROMETHEUS_TEXTFILE_DIR MATCHES "^/[A-Za-z0-9_./+-]+$")
  message(FATAL_ERROR "UPTIME_MS_PROMETHEUS_TEXTFILE_DIR: ${UPTIME_MS_PROMETHEUS_TEXTFILE_DIR} is not "
    "an absolute path of letters, digits and _ . / + - only")
endif()
