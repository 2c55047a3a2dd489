# Where the consumers look for their plugins and units, relative to the
# prefix; the test suite reads them too.
# Where each consumer reads drop-ins, relative to the configuration directory
# (/etc for a /usr install), as Debian's packages of each read them.
set(UPTIME_MS_NRPE_DIR nagios/nrpe.d CACHE STRING "NRPE's include_dir")
set(UPTIME_MS_ZABBIX_AGENTD_DIR zabbix/zabbix_agentd.conf.d CACHE STRING
  "The Zabbix agent's Include directory")
set(UPTIME_MS_ZABBIX_AGENT2_DIR zabbix/zabbix_agent2.d CACHE STRING
  "Zabbix agent 2's Include directory")
set(UPTIME_MS_COLLECTD_DIR collectd/collectd.conf.d CACHE STRING "collectd's Include directory")
set(UPTIME_MS_MONIT_DIR monit/conf-available CACHE STRING
  "Where Monit's optional checks wait to be linked into conf-enabled")
set(UPTIME_MS_CRON_DIR cron.d CACHE STRING "cron's directory of system crontabs")
# FreeBSD's ports keep Nagios plugins in libexec/nagios.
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
