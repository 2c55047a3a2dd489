# Where the consumers look for what is installed for them, in this build's
# layout (consumers.cmake), each overridable by packagers; the test suite
# reads these too.  The node exporter's textfile directory is absolute: as
# Debian's package reads it, or FreeBSD's port.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/flavours.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/consumers.cmake)
uptime_ms_build_layout(layout)
foreach(row IN LISTS UPTIME_MS_CONSUMERS)
  uptime_ms_table_row("${row}" "${UPTIME_MS_CONSUMER_COLUMNS}" consumer)
  if(consumer_variable STREQUAL "-")
    continue()
  endif()
  uptime_ms_consumer_cell("${consumer_${layout}}" "" "" dir links)
  if(dir STREQUAL "-")
    set(dir "")
  endif()
  set(${consumer_variable} "${dir}" CACHE STRING
    "Where ${consumer_file} (${consumer_consumer}) installs, below the prefix or, for configuration, below its directory; empty for nowhere")
endforeach()
set(textfile_dir /var/lib/prometheus/node-exporter)
if(layout STREQUAL "freebsd")
  set(textfile_dir /var/tmp/node_exporter)
endif()
set(UPTIME_MS_PROMETHEUS_TEXTFILE_DIR ${textfile_dir} CACHE PATH
  "The node exporter's textfile collector directory, which the crontab line and the timer write to")
# It lands in sh, systemd and cron alike.
if(NOT UPTIME_MS_PROMETHEUS_TEXTFILE_DIR MATCHES "^/[A-Za-z0-9_./+-]+$")
  message(FATAL_ERROR "UPTIME_MS_PROMETHEUS_TEXTFILE_DIR: ${UPTIME_MS_PROMETHEUS_TEXTFILE_DIR} is not "
    "an absolute path of letters, digits and _ . / + - only")
endif()
