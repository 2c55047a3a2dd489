#!/bin/sh
# The Prometheus writer's service as systemd-analyze rates its sandbox
# offline: at most 2.0, where 10 is a service with none.  That it still
# writes where the node exporter reads is the prometheus case's.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need systemd-analyze systemd

service=$UPTIME_MS_PREFIX/$UPTIME_MS_SYSTEMD_UNIT_DIR/uptime-ms-prometheus.service
expect 0 save:security ignore systemd-analyze security --offline=true --no-pager "$service"
level=$(sed -n 's/^.*Overall exposure level for [^:]*: \([0-9]*\)\.\([0-9]\) .*$/\1\2/p' security)
[ -n "$level" ] || fail "systemd-analyze gives no exposure level: $(cat security)"
[ "${level#0}" -le 20 ] ||
	fail "the service's exposure is above 2.0: $(grep -e '^✗' -e 'Overall' security)"
