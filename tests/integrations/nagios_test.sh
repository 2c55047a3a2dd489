#!/bin/sh
# The Nagios plugin run as Nagios runs it: the status, the one line and its
# performance data, for the real uptime and for a stand-in's fixed one.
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

# Status 3, UNKNOWN, and an output that starts with $1.
unknown() {
	start=$1
	shift
	line=$("$plugin" "$@")
	status=$?
	[ "$status" -eq 3 ] || fail "$what: status $status, not 3: $line"
	case $line in "$start"*) ;; *) fail "$what: $line" ;; esac
}
for arguments in -h -x '-w' '-w 1.5' '-w 20:10' '-w @' '-w ~' '-w 1:2:3' '-w 5-' \
    '-c 99999999999999999999' 'extra' '-w 10 extra'; do
	what="check_uptime_ms $arguments"
	# shellcheck disable=SC2086 # the words are the arguments
	unknown Usage: $arguments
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
