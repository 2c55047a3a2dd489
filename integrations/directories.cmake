# Where the consumers look for what is installed for them; the test suite
# reads these too.  Their drop-ins are relative to the configuration
# directory (/etc for a /usr install); their plugins and units, relative to
# the prefix; the node exporter's textfile directory is absolute.  First as
# Debian's packages of each read them, then as FreeBSD's ports do, where an
# empty directory means the system has no port.
set(nrpe_dir nagios/nrpe.d)
set(zabbix_agentd_dir zabbix/zabbix_agentd.conf.d)
set(zabbix_agent2_dir zabbix/zabbix_agent2.d)
set(collectd_dir collectd/collectd.conf.d)
set(monit_dir monit/conf-available)
set(nagios_command_dir nagios-plugins/config)
set(icinga2_dir icinga2/conf-available)
set(nagios_plugin_dir lib/nagios/plugins)
set(textfile_dir /var/lib/prometheus/node-exporter)
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  # Each read once an include in the port's own configuration names it
  # (README), but Icinga 2's conf.d, which the port reads already and which
  # is where its own samples are, and cron's.  Zabbix's directory carries
  # the major version of its port; there is no port of agent 2.
  set(nrpe_dir nrpe.d)
  set(zabbix_agentd_dir zabbix7/zabbix_agentd.conf.d)
  set(zabbix_agent2_dir "")
  set(collectd_dir collectd.d)
  set(monit_dir monit.d)
  set(nagios_command_dir nagios/objects)
  set(icinga2_dir icinga2/conf.d)
  set(nagios_plugin_dir libexec/nagios)
  set(textfile_dir /var/tmp/node_exporter)
endif()
set(UPTIME_MS_NRPE_DIR ${nrpe_dir} CACHE STRING "NRPE's include_dir")
set(UPTIME_MS_ZABBIX_AGENTD_DIR ${zabbix_agentd_dir} CACHE STRING
  "The Zabbix agent's Include directory (FreeBSD: below the etc directory of the Zabbix port, zabbix7 by default)")
set(UPTIME_MS_ZABBIX_AGENT2_DIR "${zabbix_agent2_dir}" CACHE STRING
  "Zabbix agent 2's Include directory; empty for none")
set(UPTIME_MS_COLLECTD_DIR ${collectd_dir} CACHE STRING "collectd's Include directory")
set(UPTIME_MS_MONIT_DIR ${monit_dir} CACHE STRING
  "Where Monit's check goes: on Debian, waiting to be linked into conf-enabled")
set(UPTIME_MS_SNMPD_DIR snmp/snmpd.conf.d CACHE STRING
  "snmpd's includeDir (FreeBSD: named in snmpd_conffile)")
set(UPTIME_MS_CRON_DIR cron.d CACHE STRING "cron's directory of system crontabs")
set(UPTIME_MS_NAGIOS_COMMAND_DIR ${nagios_command_dir} CACHE STRING
  "Where Nagios Core and Naemon read the plugins' command definitions")
set(UPTIME_MS_ICINGA2_DIR ${icinga2_dir} CACHE STRING
  "Where Icinga 2's CheckCommand goes: on Debian, waiting to be linked into conf.d")
set(UPTIME_MS_NAGIOS_PLUGIN_DIR ${nagios_plugin_dir} CACHE STRING
  "Where the Nagios plugin installs, relative to the prefix (Fedora: lib64/nagios/plugins)")
set(UPTIME_MS_MUNIN_PLUGIN_DIR share/munin/plugins CACHE STRING
  "Where the Munin plugin installs, relative to the prefix")
set(UPTIME_MS_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
  "Where the systemd units install, relative to the prefix")
set(UPTIME_MS_PROMETHEUS_TEXTFILE_DIR ${textfile_dir} CACHE PATH
  "The node exporter's textfile collector directory, which the crontab line and the timer write to")
# It lands in sh, systemd and cron alike.
if(NOT UPTIME_MS_PROMETHEUS_TEXTFILE_DIR MATCHES "^/[A-Za-z0-9_./+-]+$")
  message(FATAL_ERROR "UPTIME_MS_PROMETHEUS_TEXTFILE_DIR: ${UPTIME_MS_PROMETHEUS_TEXTFILE_DIR} is not "
    "an absolute path of letters, digits and _ . / + - only")
endif()
