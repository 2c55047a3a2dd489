#!/bin/sh
# Stands in for uptime-ms where a case needs another output or status, or
# uptime-ms killed by a signal.
printf '%s' "$STANDIN_OUTPUT"
if [ -n "${STANDIN_SIGNAL-}" ]; then
	# No core file, wherever the consumer runs it; every sh here has -c.
	# shellcheck disable=SC3045
	ulimit -c 0
	kill -s "$STANDIN_SIGNAL" "$$"
fi
exit "${STANDIN_STATUS:-0}"
