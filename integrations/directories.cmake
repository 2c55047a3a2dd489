# Where the consumers look for their plugins and units, relative to the
# prefix; the test suite reads them too.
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
