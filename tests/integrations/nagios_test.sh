#!/bin/sh
# The Nagios plugin run as Nagios runs it: the status, the one line and its
# performance data, for the real uptime and for a stand-in's fixed one; its
# version, help and timeout as the monitoring plugins' guidelines ask.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"

plugin=$UPTIME_MS_PREFIX/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
before=$(reading)
line=$("$plugin")
status=$?
after=$(reading)
[ "$status" -eq 0 ] || fail "no thresholds: status $status, not 0: $line"
case $line in
"UPTIME OK - "*" | 'uptime'="*"s;;;0;") ;;
*) fail "no thresholds: $line" ;;
esac
value=${line##*"'uptime'="}
between "${value%%s*}" $((before / 1000)) $((after / 1000)) "the plugin's uptime"

install_standin_into "$temporary/standin"
plugin=$temporary/standin/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
export STANDIN_OUTPUT=86400000 STANDIN_STATUS=0

# With an uptime of 86400 s.  "-": no such option.
#   warning          critical         status
while read -r warning critical expected; do
	set --
	[ "$warning" = - ] || set -- "$@" -w "$warning"
	[ "$critical" = - ] || set -- "$@" -c "$critical"
	line=$("$plugin" "$@")
	status=$?
	[ "$warning" != - ] || warning=''
	[ "$critical" != - ] || critical=''
	case $expected in 0) state=OK ;; 1) state=WARNING ;; *) state=CRITICAL ;; esac
	want="UPTIME $state - * | 'uptime'=86400s;$warning;$critical;0;"
	# shellcheck disable=SC2254 # want is a pattern
	case $status:$line in
	"$expected:"$want) ;;
	*) fail "$*: status $status, $line; not $expected, $want" ;;
	esac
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

# The long options and an argument joined to its option are the same.
for option in '-w 86399' -w86399 '--warning 86399' --warning=86399 \
    '-c 86399' -c86399 '--critical 86399' --critical=86399; do
	case $option in
	-w* | --w*) want="1:UPTIME WARNING - * | 'uptime'=86400s;86399;;0;" ;;
	*) want="2:UPTIME CRITICAL - * | 'uptime'=86400s;;86399;0;" ;;
	esac
	# shellcheck disable=SC2086 # the words are the arguments
	line=$("$plugin" $option)
	status=$?
	# shellcheck disable=SC2254 # want is a pattern
	case $status:$line in
	$want) ;;
	*) fail "$option: status $status, $line; not $want" ;;
	esac
done

# Status 3, UNKNOWN, and an output that starts with $1.
unknown() {
	start=$1
	shift
	line=$("$plugin" "$@")
	status=$?
	[ "$status" -eq 3 ] || fail "$what: status $status, not 3: $line"
	case $line in "$start"*) ;; *) fail "$what: $line" ;; esac
}
for arguments in -x --bogus --warn=1 - '-w' '-w 1.5' '-w 20:10' '-w @' '-w ~' '-w 1:2:3' \
    '-w 5-' '-c 99999999999999999999' '--critical' 'extra' '-w 10 extra' \
    '-t' '--timeout' '--timeout=' '-t 0' '-t 010' '-t -1' '-t 1.5' '-t 1s' '-t 123456789' \
    '-t 10 extra'; do
	what="check_uptime_ms $arguments"
	# shellcheck disable=SC2086 # the words are the arguments
	unknown Usage: $arguments
done

# The version and the help are UNKNOWN too, as the monitoring plugins' are:
# no check was made.  The version is the plugin's name and the project's.
version="check_uptime_ms v$UPTIME_MS_VERSION (uptime-ms $UPTIME_MS_VERSION)"
for option in -V --version -h --help; do
	what="check_uptime_ms $option"
	output=$("$plugin" "$option")
	status=$?
	[ "$status" -eq 3 ] || fail "$what: status $status, not 3: $output"
	case $option in
	-V | --version)
		[ "$output" = "$version" ] || fail "$what: '$output', not '$version'"
		continue
		;;
	esac
	[ "$(printf '%s\n' "$output" | head -n 1)" = "$version" ] ||
		fail "$what: the help does not start with the version: $output"
	for text in 'Usage: check_uptime_ms ' ' -h, --help' ' -V, --version' \
	    ' -w, --warning=RANGE' ' -c, --critical=RANGE' ' -t, --timeout=SECONDS' '(default: 10)'; do
		case $output in *"$text"*) ;; *) fail "$what: the help has no '$text': $output" ;; esac
	done
done

while IFS=: read -r output status; do
	what="uptime-ms printing '$output', status $status"
	STANDIN_OUTPUT=$(printf '%b' "$output") STANDIN_STATUS=$status
	unknown 'UPTIME UNKNOWN - '
done <<'ROWS'
86400000:1
86400000:2
0000:0
:0
abc:0
86400000 :0
 86400000:0
-86400000:0
8.64e7:0
0086400000:0
86400000\n86400000:0
$(touch injected):0
123456789012345678901234567890:0
ROWS
[ ! -e injected ] || fail "the plugin ran what uptime-ms printed"
# The bound is timeout(1)'s, found on the PATH like any tool.
what="check_uptime_ms without timeout(1) on the PATH"
line=$(PATH=/nonexistent "$plugin")
status=$?
want="UPTIME UNKNOWN - no timeout(1) on the PATH to bound uptime-ms with"
[ "$status:$line" = "3:$want" ] || fail "$what: status $status, $line; not 3, $want"

# An uptime-ms that does not answer: the plugin gives up after its timeout,
# UNKNOWN and saying so, and what it ran is gone.  60 s bound a plugin that
# waits on regardless.
hung=$temporary/hung
install_into "$hung"
plugin=$hung/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
cat >"$hung/$UPTIME_MS_BINDIR/uptime-ms" <<'EOF_HANGS'
#!/bin/sh
echo "$$" >"$HUNG_PID"
exec sleep 30
EOF_HANGS
times_out() {
	seconds=$1
	shift
	what="check_uptime_ms $*, uptime-ms not answering"
	HUNG_PID=$hung/pid.$seconds
	export HUNG_PID
	line=$(timeout 60 "$plugin" "$@")
	status=$?
	[ "$status" -ne 124 ] || fail "$what: still running after 60 s"
	want="UPTIME UNKNOWN - uptime-ms timed out after $seconds seconds"
	[ "$status:$line" = "3:$want" ] || fail "$what: status $status, $line; not 3, $want"
	read -r pid <"$HUNG_PID" || fail "$what: uptime-ms did not run"
	if kill -0 "$pid" 2>/dev/null; then
		kill "$pid"
		fail "$what: uptime-ms still runs"
	fi
}
# Without -t, 10 s, the default, meanwhile.
times_out 10 &
default=$!
times_out 1 -t 1
times_out 2 --timeout=2
wait "$default" || exit 1
