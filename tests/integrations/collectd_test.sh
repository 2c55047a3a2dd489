#!/bin/sh
# collectd of the case's own runs the installed exec plugin script, as the
# installed collectd.conf has it (as nobody), and its csv plugin writes what
# arrived into the case's directory.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need collectd collectd-core

make_temporary
prefix=$temporary
install_into "$prefix"
script=$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/collectd-exec
host=uptime-ms-test
# The installed drop-in, turned on as the operator does: its lines uncommented.
sed 's/^#\([^ ]\)/\1/' "$prefix/$UPTIME_MS_SYSCONFDIR/$UPTIME_MS_COLLECTD_DIR/uptime-ms.conf" >uptime-ms.conf

# Runs collectd until a value arrives, and sets value to the first one.
collect() {
	rm -rf csv
	cat >collectd.conf <<EOF_CONFIG
Hostname "$host"
FQDNLookup false
BaseDir "$UPTIME_MS_CASE_DIR"
PIDFile "$UPTIME_MS_CASE_DIR/collectd.pid"
Interval 1
LoadPlugin logfile
<Plugin logfile>
	File "$UPTIME_MS_CASE_DIR/collectd.log"
</Plugin>
LoadPlugin csv
<Plugin csv>
	DataDir "$UPTIME_MS_CASE_DIR/csv"
</Plugin>
Include "$UPTIME_MS_CASE_DIR/uptime-ms.conf"
EOF_CONFIG
	collectd -C collectd.conf -f >collectd.out 2>&1 &
	daemons=$!
	poll "a value in csv/$host/uptime_ms/gauge-uptime-*" arrived
	kill "$daemons"
	wait "$daemons"
	daemons=''
}
arrived() {
	kill -0 "$daemons" 2>/dev/null ||
		fail "collectd stopped: $(cat collectd.out collectd.log 2>/dev/null)"
	for file in "csv/$host/uptime_ms/gauge-uptime-"*; do
		[ -f "$file" ] || return 1
		while IFS=, read -r time value; do
			case $time in epoch) continue ;; esac
			value=${value%%.*}
			return 0
		done <"$file"
	done
	return 1
}

before=$(reading)
collect
after=$(reading)
between "$value" $((before / 1000)) $((after / 1000)) "the uptime collectd stored"

# Without a figure the value is unknown, which collectd stores as nan.
cp "$UPTIME_MS_STANDIN" "$prefix/$UPTIME_MS_BINDIR/uptime-ms"
export STANDIN_OUTPUT='5000000 N:7' STANDIN_STATUS=0
collect
[ "$value" = nan ] || fail "uptime-ms printing '$STANDIN_OUTPUT': collectd stored $value"

# What collectd passes on could forge a line: the script gives up at once,
# rather than loop.
export STANDIN_OUTPUT=5000000
while IFS=: read -r COLLECTD_HOSTNAME COLLECTD_INTERVAL; do
	export COLLECTD_HOSTNAME COLLECTD_INTERVAL
	output=$(timeout 10 "$script" 2>/dev/null) &&
		fail "$COLLECTD_HOSTNAME, interval $COLLECTD_INTERVAL: status 0"
	[ -z "$output" ] || fail "$COLLECTD_HOSTNAME, interval $COLLECTD_INTERVAL: $output"
done <<'ROWS'
:1.000
a"b:1.000
a b:1.000
a/b:1.000
host:
host:0.500
host:x
host:-1
host:1e3
ROWS
