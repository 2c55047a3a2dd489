#!/bin/sh
# Stands in for uptime-ms where a case needs another output or status.
printf '%s' "$STANDIN_OUTPUT"
exit "${STANDIN_STATUS:-0}"
