#!/bin/sh
# Run under FreeBSD's sh in its VM by integration.freebsd_ARCH.runs, in /t:
# a build for FreeBSD on ARCH, staged in root/ as the port installs it, goes
# into /usr/local, and each integration runs as its consumer runs it, with
# FreeBSD's sh, timeout, sleep and grep.  No consumer is installed there: each check takes
# from the installed file what its consumer would.  A check's output comes
# between the lines GoogleTest prints around a case, which
# tests/freebsd_vm_result.cmake reads for that check's own CTest case.
set -u
prefix=/usr/local
program=$prefix/bin/uptime-ms
cp -R root/usr/local/. "$prefix/" || exit 1
# The suite's library, which freebsd_install.cmake put beside the install.
# shellcheck source=../lib.sh source-path=SCRIPTDIR
. ./lib.sh
# Where the build's consumer table installed GLUE ($1), which
# freebsd_install.cmake put beside the install.
installed() {
	awk -v glue="$1" '$1 == glue { print $2; exit }' consumers.txt | sed "s|^|$prefix/|"
}
# The real uptime-ms, for the readings, while the checks replace the
# installed one.
UPTIME_MS=$temporary/uptime-ms
cp "$program" "$UPTIME_MS" || fail "cannot copy $program"

# uptime-ms replaced by the stand-in, printing $1 with status $2, or by
# what $1 names.
standin() {
	{ cp standin.sh "$program" && chmod 755 "$program"; } || fail "cannot replace $program"
	STANDIN_OUTPUT=$1 STANDIN_STATUS=$2 STANDIN_SIGNAL=${3-}
	export STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL
}

# each_no_figure COMMAND...: COMMAND over each uptime-ms that gives no
# figure, the stand-in printing 0000, failing and crashing; $row says which.
each_no_figure() {
	for row in 0000:0: 5000000:1: 5000000:0:SEGV; do
		IFS=: read -r output status signal <<EOF_ROW
$row
EOF_ROW
		standin "$output" "$status" "$signal"
		"$@"
	done
}

nagios() {
	plugin=$(installed check_uptime_ms)
	plugin_uptime "UPTIME OK - up * | 'uptime'=[1-9]*s;;;0;" "$plugin"
	standin 86400000 0
	expect 1 "inline:UPTIME WARNING - up 1d 00:00:00 | 'uptime'=86400s;86399;;0;\n" empty "$plugin" -w 86399
	standin 0000 0
	expect 3 'inline:UPTIME UNKNOWN - uptime-ms gave no uptime\n' empty "$plugin"
	# FreeBSD's timeout(1) bounds an uptime-ms that does not answer, and
	# leaves nothing of it running.
	printf '%s\n' '#!/bin/sh' 'echo "$$" >/tmp/hung.pid' 'exec sleep 30' >"$program"
	chmod 755 "$program"
	expect 3 'inline:UPTIME UNKNOWN - uptime-ms timed out after 1 seconds\n' empty "$plugin" -t 1
	read -r pid </tmp/hung.pid || fail "the hung uptime-ms did not run"
	! kill -0 "$pid" 2>/dev/null || fail "the hung uptime-ms still runs after -t 1"
}

munin() {
	plugin=$(installed uptime_ms)
	expect 0 'match:*uptime.type GAUGE*' empty "$plugin" config
	expect 0 'inline:yes\n' empty "$plugin" autoconf
	before=$(reading)
	expect 0 save:fetched empty "$plugin"
	after=$(reading)
	expect 0 'match:uptime.value [1-9]*' empty cat fetched
	value=$(cat fetched)
	between "${value#uptime.value }" $((before / 1000)) $((after / 1000)) "the fetched uptime"
	standin 0000 0
	expect 0 'inline:uptime.value U\n' empty "$plugin"
	expect 0 'inline:no (uptime-ms gives no uptime)\n' empty "$plugin" autoconf
}

# The crontab line as the operator turns it on, run by sh as cron runs it,
# writes one metric file into the directory the line names, which FreeBSD's
# node_exporter's rc script makes (packaging_test.sh's freebsd_paths holds
# the line to that directory).
prometheus() {
	crontab=$(installed prometheus-textfile.crontab)
	line=$(sed -n 's/^#\([^ ]\)/\1/p' "$crontab")
	[ -n "$line" ] || fail "no line to turn on in $crontab"
	set -f
	# shellcheck disable=SC2086 # the fields of the line
	set -- $line
	set +f
	[ "$6" = root ] || fail "the line does not run as root: $line"
	shift 6
	command=$*
	textfile=${command##* }
	mkdir -p "$textfile"
	before=$(reading)
	expect 0 empty empty sh -c "$command"
	after=$(reading)
	set -- "$textfile"/*.prom
	{ [ $# -eq 1 ] && [ -f "$1" ]; } || fail "$command wrote not one file: $(ls "$textfile")"
	file=$1
	{
		read -r help && read -r type && read -r sample && ! read -r _
	} <"$file" || fail "$file is not three lines: $(cat "$file")"
	metric=${sample%% *}
	case $help:$type in
	"# HELP $metric "?*":# TYPE $metric gauge") ;;
	*) fail "$file: $help $type" ;;
	esac
	between "${sample#"$metric" }" $((before / 1000)) $((after / 1000)) "$file's sample"
	standin 0000 0
	expect 1 empty empty sh -c "$command"
	! grep -q "^$metric" "$file" || fail "a sample after uptime-ms printed 0000: $(cat "$file")"
}

# The exec plugin's program as the installed configuration names it (what
# its line runs while the program is there), with the environment collectd
# gives it; a fraction of a second between values is FreeBSD's sleep's.
collectd() {
	conf=$(installed collectd.conf)
	exec=$(sed -n 's/^#[[:space:]]*Exec "nobody" .* || exec \([^"]*\)"$/\1/p' "$conf")
	[ -x "$exec" ] || fail "$conf names no program: $(cat "$conf")"
	COLLECTD_HOSTNAME=freebsd COLLECTD_INTERVAL=0.500
	export COLLECTD_HOSTNAME COLLECTD_INTERVAL
	before=$(reading)
	lines=$("$exec" | head -n 2)
	after=$(reading)
	putval='PUTVAL "freebsd/uptime_ms/gauge-uptime" interval=0.500 N:'
	case $lines in
	"$putval"[1-9]*"
$putval"[1-9]*) ;;
	*) fail "not two values: $lines" ;;
	esac
	first=${lines%%"
"*}
	between "${first#"$putval"}" $((before / 1000)) $((after / 1000)) "the first value"
	between "${lines##*N:}" $((before / 1000)) $((after / 1000)) "the second value"
	standin 0000 0
	# shellcheck disable=SC2016 # the inner shell's $1
	expect 0 "inline:${putval}U\n" empty sh -c '"$1" | head -n 1' sh "$exec"
}

# The item's command, run by sh -c as the agent runs it: the value is what
# it writes, on standard output and error alike, whatever its status.  The
# agent is the zabbix7 port's; there is no port of agent 2.
zabbix() {
	conf=$(installed zabbix-agent.conf)
	command=$(sed -n 's/^UserParameter=system\.uptime\.ms,//p' "$conf")
	[ -n "$command" ] || fail "$conf has no system.uptime.ms: $(cat "$conf")"
	cp "$UPTIME_MS" "$program"
	before=$(reading)
	value=$(sh -c "$command" 2>&1)
	after=$(reading)
	between "$value" "$before" "$after" "the item"
	each_no_figure item_is_empty
}

item_is_empty() {
	value=$(sh -c "$command" 2>&1)
	[ -z "$value" ] || fail "the item gave '$value' for uptime-ms printing $row"
}

# The program the check names, and its content test as a regular
# expression, which FreeBSD's grep -E reads as Monit's does.
monit() {
	conf=$(installed monitrc)
	path=$(sed -n 's/^check program uptime-ms with path "\([^"]*\)".*$/\1/p' "$conf")
	regex=$(sed -n 's/^[[:space:]]*if content != "\(.*\)" then alert$/\1/p' "$conf")
	{ [ -x "$path" ] && [ -n "$regex" ]; } || fail "$conf names no program or content test: $(cat "$conf")"
	expect 0 save:content empty "$path"
	expect 0 'match:[1-9]*' empty cat content
	grep -Eq "$regex" content || fail "'$(cat content)' fails the content test $regex"
	standin 0000 0
	expect 0 inline:0000 empty "$path"
	! printf 0000 | grep -Eq "$regex" || fail "'0000' passes the content test $regex"
}

# The extend's command, run by sh -c as snmpd runs it: the line is the
# first line of what it writes, on standard output and error alike, and
# nsExtendResult its status.  The drop-in is read once snmpd_conffile names
# it.
snmp() {
	conf=$(installed snmpd.conf)
	command=$(sed -n "s|^extend uptime-ms /bin/sh -c '\(.*\)'\$|\1|p" "$conf")
	[ -n "$command" ] || fail "$conf has no extend uptime-ms: $(cat "$conf")"
	before=$(reading)
	expect 0 save:line empty sh -c "$command"
	after=$(reading)
	between "$(cat line)" "$before" "$after" "the extend's line"
	each_no_figure expect 1 empty empty sh -c "$command"
}

# Each system the consumer table installs for here (freebsd.cmake put
# their list beside the install), in a shell of its own, the real
# uptime-ms installed.
while read -r check <&3; do
	cp "$UPTIME_MS" "$program"
	echo "[ RUN      ] $check"
	if ("$check") 2>&1; then
		echo "[       OK ] $check"
	else
		echo "[  FAILED  ] $check"
	fi
done 3<systems
