# What the textfile writer leaves in the node exporter's textfile directory
# (directories.cmake): the metric, and the file it is in.  The writer is
# made with them at install, the package's removal deletes that file, and
# the suite reads both here.
set(UPTIME_MS_PROMETHEUS_METRIC system_uptime_seconds)
set(UPTIME_MS_PROMETHEUS_FILE uptime_ms.prom)
