#!/bin/sh
# The Munin plugin through munin-run, with the case's own plugin and
# configuration directories; munin-run runs it as nobody.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need munin-run munin-node

prefix=$temporary
install_into "$prefix"
mkdir plugins plugin-conf.d
ln -s "$prefix/$UPTIME_MS_MUNIN_PLUGIN_DIR/uptime_ms" plugins/uptime_ms
printf '%s\n' "log_file $UPTIME_MS_CASE_DIR/munin-node.log" \
    "pid_file $UPTIME_MS_CASE_DIR/munin-node.pid" >munin-node.conf
run() {
	munin-run --config munin-node.conf --servicedir plugins --sconfdir plugin-conf.d \
	    uptime_ms "$@" 2>munin-run.log || fail "munin-run uptime_ms $*: $(cat munin-run.log)"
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
[ "$(run autoconf)" = yes ] || fail "autoconf: $(run autoconf)"
before=$(reading)
fetched=$(run)
after=$(reading)
case $fetched in
'uptime.value '*) ;;
*) fail "fetch: $fetched" ;;
esac
between "${fetched#uptime.value }" $((before / 1000)) $((after / 1000)) "the fetched uptime"

# Without a figure the value is unknown, U, whatever uptime-ms printed.
cp "$UPTIME_MS_STANDIN" "$prefix/$UPTIME_MS_BINDIR/uptime-ms"
export STANDIN_OUTPUT STANDIN_STATUS
while IFS=: read -r STANDIN_OUTPUT STANDIN_STATUS; do
	STANDIN_OUTPUT=$(printf '%b' "$STANDIN_OUTPUT")
	fetched=$(run)
	[ "$fetched" = 'uptime.value U' ] || fail "uptime-ms printing '$STANDIN_OUTPUT': $fetched"
	case $(run autoconf) in
	'no ('*')') ;;
	*) fail "autoconf with uptime-ms printing '$STANDIN_OUTPUT': $(run autoconf)" ;;
	esac
done <<'ROWS'
5000000:1
0000:0
:0
abc:0
5000000\nuptime.value 7:0
ROWS
