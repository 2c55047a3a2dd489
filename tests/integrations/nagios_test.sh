#!/bin/sh
# The Nagios plugin run as Nagios runs it: the status, the one line and its
# performance data, for the real uptime and for a stand-in's fixed one; its
# version, help and timeout as the monitoring plugins' guidelines ask.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"

plugin=$UPTIME_MS_PREFIX/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
plugin_uptime "UPTIME OK - * | 'uptime'=*s;;;0;" "$plugin"

runnable
nameable "$runnable"
install_standin_into "$runnable/standin"
plugin=$runnable/standin/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
export STANDIN_OUTPUT=86400000 STANDIN_STATUS=0

# With an uptime of 86400 s.  "-": no such option.
#   warning          critical         status
while read -r warning critical expected; do
	set --
	[ "$warning" = - ] || set -- "$@" -w "$warning"
	[ "$critical" = - ] || set -- "$@" -c "$critical"
	[ "$warning" != - ] || warning=''
	[ "$critical" != - ] || critical=''
	case $expected in 0) state=OK ;; 1) state=WARNING ;; *) state=CRITICAL ;; esac
	expect "$expected" "match:UPTIME $state - up 1d 00:00:00 | 'uptime'=86400s;$warning;$critical;0;" \
	    empty "$plugin" "$@"
done <<'ROWS'
-                -                0
90000            -                0
86400            -                0
86399            -                1
80000            90000            1
86400:           -                0
86401:           -                1
~:86400          -                0
~:80000          -                1
0:86400          -                0
-10:-1           -                1
@80000:90000     -                1
@0:100           -                0
@86401:          -                0
10:20            30:40            2
-                86399            2
-                @86400:86400     2
86399            86401:           2
ROWS

# An empty range is none, as the installed Nagios command passes one.
expect 0 "inline:UPTIME OK - up 1d 00:00:00 | 'uptime'=86400s;;;0;\n" empty "$plugin" -w '' -c ''

# The long options and an argument joined to its option are the same.
for option in '-w 86399' -w86399 '--warning 86399' --warning=86399 \
    '-c 86399' -c86399 '--critical 86399' --critical=86399; do
	case $option in
	-w* | --w*) want="1 inline:UPTIME WARNING - up 1d 00:00:00 | 'uptime'=86400s;86399;;0;\n" ;;
	*) want="2 inline:UPTIME CRITICAL - up 1d 00:00:00 | 'uptime'=86400s;;86399;0;\n" ;;
	esac
	# shellcheck disable=SC2086 # the words are the arguments
	expect "${want%% *}" "${want#* }" empty "$plugin" $option
done

# A usage error is UNKNOWN, and says on its first line, the one Nagios shows,
# which argument was wrong and how; the usage follows.
#   arguments|what the first line says after the plugin's name
while IFS='|' read -r arguments message; do
	set -f
	# shellcheck disable=SC2086 # the words are the arguments
	set -- $arguments
	set +f
	expect 3 "match:check_uptime_ms: $message
Usage: check_uptime_ms *" empty "$plugin" "$@"
done <<'ROWS'
-x|unknown option: -x
--bogus|unknown option: --bogus
--warn=1|unknown option: --warn=1
-|unexpected argument: -
extra|unexpected argument: extra
-w 10 extra|unexpected argument: extra
-t 10 extra|unexpected argument: extra
-w 10 -- extra|unexpected argument: extra
-w|-w: no value
--critical|--critical: no value
-t|-t: no value
--timeout|--timeout: no value
-w 1.5|-w: not a range of whole seconds: 1.5
--warning=1.5|--warning: not a range of whole seconds: 1.5
-w ~|-w: not a range of whole seconds: ~
-w 1:2:3|-w: not a range of whole seconds: 1:2:3
-w 5-|-w: not a range of whole seconds: 5-
-w @|-w: not a range: @
-w 10:5|-w: its start is above its end: 10:5
-c20:10|-c: its start is above its end: 20:10
-w 1 -c @20:10|-c: its start is above its end: @20:10
-c 99999999999999999999|-c: a bound of more than 18 digits: 99999999999999999999
-t 0|-t: not at least 1 second: 0
-t 010|-t: a number of seconds with a leading zero: 010
-t abc|-t: not a whole number of seconds: abc
-t -1|-t: not a whole number of seconds: -1
-t 1.5|-t: not a whole number of seconds: 1.5
-t1s|-t: not a whole number of seconds: 1s
--timeout=|--timeout: not a whole number of seconds: 
-t 123456789|-t: more than 99999999 seconds: 123456789
ROWS

# The version and the help are UNKNOWN too, as the monitoring plugins' are:
# no check was made.  The version is the plugin's name and the project's.
version="check_uptime_ms v$UPTIME_MS_VERSION (uptime-ms $UPTIME_MS_VERSION)"
for option in -V --version; do
	expect 3 "inline:$version\n" empty "$plugin" "$option"
done
for option in -h --help; do
	expect 3 "match:$version

*" empty "$plugin" "$option"
	expect 3 save:help empty "$plugin" "$option"
	for text in 'Usage: check_uptime_ms ' ' -h, --help' ' -V, --version' \
	    ' -w, --warning=RANGE' ' -c, --critical=RANGE' ' -t, --timeout=SECONDS' '(default: 10)'; do
		grep -qF -- "$text" help || fail "check_uptime_ms $option: the help has no '$text': $(cat help)"
	done
done

# Without a figure, UNKNOWN, saying why.
while IFS=: read -r output status why; do
	STANDIN_OUTPUT=$(printf '%b' "$output") STANDIN_STATUS=$status
	expect 3 "inline:UPTIME UNKNOWN - uptime-ms $why\n" empty "$plugin"
done <<'ROWS'
86400000:1:failed
86400000:2:failed
0000:0:gave no uptime
:0:gave no uptime
abc:0:gave no uptime
86400000 :0:gave no uptime
 86400000:0:gave no uptime
-86400000:0:gave no uptime
8.64e7:0:gave no uptime
0086400000:0:gave no uptime
86400000\n86400000:0:gave no uptime
$(touch injected):0:gave no uptime
1234567890123456789:0:gave no uptime
123456789012345678901234567890:0:gave no uptime
ROWS
# The longest figure, 18 digits, whole.
STANDIN_OUTPUT=123456789012345678 STANDIN_STATUS=0
expect 0 "inline:UPTIME OK - up 1428898020d 23:25:45 | 'uptime'=123456789012345s;;;0;\n" empty "$plugin"
[ ! -e injected ] || fail "the plugin ran what uptime-ms printed"
# The bound is timeout(1)'s, found on the PATH like any tool.
expect 3 'inline:UPTIME UNKNOWN - no timeout(1) on the PATH to bound uptime-ms with\n' empty \
    env PATH=/nonexistent "$plugin"

# An uptime-ms that does not answer: the plugin gives up after its timeout,
# UNKNOWN and saying so, and what it ran is gone, the watchdog too, though
# uptime-ms ignore SIGTERM.  60 s bound a plugin that waits on regardless;
# uptime-ms would outlive them.
hung=$runnable/hung
install_into "$hung"
plugin=$hung/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
cat >"$hung/$UPTIME_MS_BINDIR/uptime-ms" <<'EOF_HANGS'
#!/bin/sh
echo "$$ $PPID" >"$HUNG_PID"
[ -z "$HUNG_IGNORING" ] || trap '' "$HUNG_IGNORING"
exec sleep 600
EOF_HANGS
times_out() {
	seconds=$1 HUNG_IGNORING=$2
	shift 2
	HUNG_PID=$hung/pid.$seconds.$HUNG_IGNORING
	export HUNG_PID HUNG_IGNORING
	expect 3 "inline:UPTIME UNKNOWN - uptime-ms timed out after $seconds seconds\n" empty \
	    timeout -k 5 60 "$plugin" "$@"
	read -r pid watchdog <"$HUNG_PID" || fail "check_uptime_ms $*: uptime-ms did not run"
	gone "$pid" ||
		fail "check_uptime_ms $*: uptime-ms${HUNG_IGNORING:+, ignoring $HUNG_IGNORING,} still runs"
	gone "$watchdog" || fail "check_uptime_ms $*: its watchdog still runs"
}
# Without -t, 10 s, the default, meanwhile.
times_out 10 '' &
default=$!
times_out 1 '' -t 1
times_out 2 '' --timeout=2
times_out 2 TERM -t 2
wait "$default" || exit 1
