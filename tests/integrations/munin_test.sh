#!/bin/sh
# The Munin plugin through munin-run, with the case's own plugin and
# configuration directories.  munin-run runs it as nobody where the case is
# root, as the invoking user otherwise.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need munin-run munin-node

# Where nobody can enter too, whatever the umask the build tree was made
# with.
user=$(id -un)
[ "$(id -u)" -ne 0 ] || user=nobody
runnable_by "$user"
prefix=$runnable
nameable "$prefix"
install_into "$prefix"
plugins=$runnable/plugins
mkdir "$plugins" plugin-conf.d
ln -s "$prefix/$UPTIME_MS_MUNIN_PLUGIN_DIR/uptime_ms" "$plugins/uptime_ms"
printf '%s\n' "log_file $UPTIME_MS_CASE_DIR/munin-node.log" \
    "pid_file $UPTIME_MS_CASE_DIR/munin-node.pid" >munin-node.conf
munin_run() {
	munin-run --config munin-node.conf --servicedir "$plugins" --sconfdir plugin-conf.d uptime_ms "$@"
}
run() {
	munin_run "$@" 2>munin-run.log || fail "munin-run uptime_ms $*: $(cat munin-run.log)"
}

config=$(run config)
for line in 'graph_title *' 'graph_category system' 'graph_vlabel *' 'uptime.label *' \
    'uptime.type GAUGE' 'uptime.min 0'; do
	found=''
	while read -r got; do
		# shellcheck disable=SC2254 # the line is a pattern
		case $got in $line) found=1 ;; esac
	done <<EOF_CONFIG
$config
EOF_CONFIG
	[ -n "$found" ] || fail "config gives no '$line': $config"
done
expect 0 'inline:yes\n' empty munin_run autoconf
before=$(reading)
fetched=$(run)
after=$(reading)
case $fetched in
'uptime.value '*) ;;
*) fail "fetch: $fetched" ;;
esac
between "${fetched#uptime.value }" $((before / 1000)) $((after / 1000)) "the fetched uptime"

# A figure gives whole seconds; anything else the unknown value, U, and no
# to autoconf.  A row: what the stand-in prints, its status, the signal that
# kills it, the value fetched.
cp "$UPTIME_MS_STANDIN" "$prefix/$UPTIME_MS_BINDIR/uptime-ms"
export STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL
while IFS=: read -r STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL expected; do
	STANDIN_OUTPUT=$(printf '%b' "$STANDIN_OUTPUT")
	# The shell says on stderr that uptime-ms was killed, which munin-node logs.
	errors=empty
	[ -z "$STANDIN_SIGNAL" ] || errors=ignore
	expect 0 "inline:uptime.value $expected\n" "$errors" munin_run
	case $expected in
	U) expect 0 'inline:no (uptime-ms gives no uptime)\n' "$errors" munin_run autoconf ;;
	*) expect 0 'inline:yes\n' "$errors" munin_run autoconf ;;
	esac
done <<'ROWS'
123456789012345678:0::123456789012345
5000000:1::U
5000000:0:SEGV:U
0000:0::U
05000000:0::U
:0::U
abc:0::U
5000000\nuptime.value 7:0::U
1234567890123456789:0::U
1234567890123456789012:0::U
ROWS
