#!/bin/sh
# Every consumer's path over an uptime-ms that hangs, ignoring SIGTERM: each
# gives its consumer's own "no value", within the consumer's own timeout,
# and leaves nothing running, neither uptime-ms nor its watchdog.  A row a
# path, run as its consumer runs it; a consumer not installed skips its row,
# and then the case, once the others have run.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"

# Not root, the consumers run the glue as the invoking user, by its number
# where it has no name; as root, as nobody.
named=yes
user=$(id -un 2>/dev/null) || user=$(id -u) named=''
group=$(id -gn 2>/dev/null) || group=$(id -g)
[ "$(id -u)" -ne 0 ] || user=nobody group=$(id -gn nobody)

# Where that user can enter too.  Each run of uptime-ms adds its own process
# id and its parent's, the watchdog's, to $pids, which that user can write
# too; its sleep is found by its path, whatever the PATH.
runnable_by "$user"
prefix=$runnable
nameable "$prefix"
install_into "$prefix"
etc=$(configuration_dir "$prefix")
pids=$temporary/pids
: >"$pids"
chmod 666 "$pids"
sleeper=$(command -v sleep) || fail "no sleep(1) on the PATH"
cat >"$prefix/$UPTIME_MS_BINDIR/uptime-ms" <<EOF_HANGS
#!/bin/sh
echo "\$\$ \$PPID" >>'$pids'
trap '' TERM
exec '$sleeper' 600
EOF_HANGS
chmod 755 "$prefix/$UPTIME_MS_BINDIR/uptime-ms"
# However the case ends, no uptime-ms it started outlives it.
reap() {
	while read -r pid _; do
		gone "$pid" || :
	done <"$pids"
}
at_exit reap

# A row that cannot run is left, and the case skips at its end, saying why:
# a consumer that is not installed (a failure at once where every tool is
# required), or what the environment lacks.
left=''
leave() {
	left="$left; $*"
	return 77
}
have() {
	[ "${UPTIME_MS_REQUIRE_TOOLS-OFF}" != ON ] || need "$1" "$2"
	[ -x "$1" ] || command -v "$1" >/dev/null 2>&1 ||
		leave "$1 is not installed (Debian: install $2)"
}

# Each row runs its consumer, bounded by its consumer's own timeout, and
# checks the consumer's "no value"; 77 when its consumer is not installed.
row_plugin() {
	expect 3 'inline:UPTIME UNKNOWN - uptime-ms timed out after 10 seconds\n' empty \
	    timeout -k 5 60 "$prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms"
}

# check_nrpe's own timeout, 10 s by default, makes a late answer CRITICAL.
row_nrpe() {
	check_nrpe=/usr/lib/nagios/plugins/check_nrpe
	have nrpe nagios-nrpe-server && have "$check_nrpe" nagios-nrpe-plugin || return 77
	port=$(free_port)
	cat >nrpe.cfg <<EOF_CONFIG
server_address=127.0.0.1
server_port=$port
allowed_hosts=127.0.0.1
nrpe_user=$user
nrpe_group=$group
dont_blame_nrpe=0
include=$etc/$UPTIME_MS_NRPE_DIR/uptime-ms.cfg
EOF_CONFIG
	start_daemon nrpe.log nrpe -c "$case_dir/nrpe.cfg" -f
	await_port "$daemon" nrpe.log "$port"
	expect 3 'match:UPTIME UNKNOWN - uptime-ms timed out after * seconds' empty \
	    timeout -k 5 60 "$check_nrpe" -H 127.0.0.1 -p "$port" -c check_uptime_ms
	stop_daemon "$daemon"
}

# munin-node's timeout is its own; munin-run has none.
row_munin() {
	have munin-run munin-node || return 77
	mkdir "$runnable/plugins" plugin-conf.d
	ln -s "$prefix/$UPTIME_MS_MUNIN_PLUGIN_DIR/uptime_ms" "$runnable/plugins/uptime_ms"
	printf '%s\n' "log_file $case_dir/munin-node.log" "pid_file $case_dir/munin-node.pid" \
	    >munin-node.conf
	expect 0 'inline:uptime.value U\n' 'match:*uptime-ms timed out after 3 seconds*' \
	    timeout -k 5 60 munin-run --config munin-node.conf --servicedir "$runnable/plugins" \
	    --sconfdir plugin-conf.d uptime_ms
}

# The service's start timeout bounds the writer; the file keeps no sample.
row_textfile() {
	mkdir textfile
	expect 1 empty 'inline:prometheus-textfile: uptime-ms timed out after 3 seconds\n' \
	    timeout -k 5 60 "$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/prometheus-textfile" textfile
	[ -f "textfile/$UPTIME_MS_PROMETHEUS_FILE" ] || fail "the writer wrote no file"
	! grep -q "^$UPTIME_MS_PROMETHEUS_METRIC " "textfile/$UPTIME_MS_PROMETHEUS_FILE" ||
		fail "the writer wrote a sample: $(cat "textfile/$UPTIME_MS_PROMETHEUS_FILE")"
}

# As collectd runs it, for one interval: this sleep ends it.  U is collectd's
# unknown value.
row_collectd_exec() {
	mkdir one-interval
	printf '#!/bin/sh\nexit 1\n' >one-interval/sleep
	chmod 755 one-interval/sleep
	expect 1 'inline:PUTVAL "host/uptime_ms/gauge-uptime" interval=10.000 N:U\n' \
	    'inline:collectd-exec: uptime-ms timed out after 3 seconds\n' \
	    env COLLECTD_HOSTNAME=host COLLECTD_INTERVAL=10.000 PATH="$case_dir/one-interval:$PATH" \
	    timeout -k 5 60 "$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/collectd-exec"
}

# The agent's own test mode, with its default Timeout of 3 s: an empty value
# is no value, which a numeric item does not take.
row_zabbix() {
	agent=zabbix_$1
	case $1 in
	agentd) have "$agent" zabbix-agent || return 77 ;;
	*) have "$agent" zabbix-agent2 || return 77 ;;
	esac
	drop_ins=$2
	printf '%s\n' LogType=console "PidFile=$case_dir/$agent.pid" \
	    "Include=$etc/$drop_ins/uptime-ms.conf" >"$agent.conf"
	case $agent in
	zabbix_agentd) echo AllowRoot=1 ;;
	*) echo "ControlSocket=$temporary/$agent.sock" ;;
	esac >>"$agent.conf"
	expect 0 'match:system.uptime.ms * [[][ts]|]' empty \
	    timeout -k 5 60 "$agent" -t system.uptime.ms -c "$case_dir/$agent.conf"
}

# snmpd has no timeout of its own for an extend: the request waits for it,
# and snmpget's timeout (1 s, 5 retries, by default) bounds the poller.
# The empty line and nsExtendResult 1 are no value.
row_snmp() {
	have snmpd snmpd && have snmpget snmp || return 77
	# Their state and configuration are the case's, without MIBs.
	SNMPCONFPATH=$temporary SNMP_PERSISTENT_DIR=$temporary/snmp MIBS=''
	export SNMPCONFPATH SNMP_PERSISTENT_DIR MIBS
	port=$(free_port)
	printf '%s\n' 'rocommunity hung 127.0.0.1' "includeFile $etc/$UPTIME_MS_SNMPD_DIR/uptime-ms.conf" \
	    >snmpd.conf
	start_daemon snmpd.log snmpd -f -Lo -C -c "$case_dir/snmpd.conf" -p "$temporary/snmpd.pid" "tcp:127.0.0.1:$port"
	await_port "$daemon" snmpd.log "$port"
	row=9.117.112.116.105.109.101.45.109.115
	expect 0 'inline:""\n1\n' empty timeout -k 5 60 snmpget -v2c -c hung \
	    -Oqv "tcp:127.0.0.1:$port" "1.3.6.1.4.1.8072.1.3.2.3.1.1.$row" "1.3.6.1.4.1.8072.1.3.2.3.1.4.$row"
	stop_daemon "$daemon"
}

# A Monit of the case's own, with the installed check: an alert from the
# program's own status, not from Monit's timeout, which ends a program only
# at its next cycle.
row_monit() {
	have monit monit || return 77
	[ -n "$named" ] || leave "uid $(id -u) has no passwd entry, which monit needs" || return 77
	snippet=$etc/$UPTIME_MS_MONIT_DIR/uptime-ms
	printf '%s\n' 'set daemon 1' "set logfile $case_dir/monit.log" \
	    "set pidfile $temporary/monit.pid" "set idfile $temporary/monit.id" \
	    "set statefile $temporary/monit.state" "set httpd unixsocket $temporary/monit.sock" \
	    '	allow localhost' "include $snippet" >monitrc
	chmod 600 monitrc
	start_daemon monit.out monit -c "$case_dir/monitrc" -I
	poll "monit checking uptime-ms" checked
	[ "$state" != OK ] || fail "monit says OK: $(cat monit.status)"
	! grep -q 'program timed out' monit.log ||
		fail "monit's own timeout ended the check: $(cat monit.log)"
	stop_daemon "$daemon"
}
checked() {
	running "$daemon" monit.out
	monit -c "$case_dir/monitrc" status uptime-ms >monit.status 2>&1 || return 1
	state=$(sed -n 's/^[[:space:]]*status[[:space:]]*//p' monit.status)
	[ -n "$state" ] && [ "$state" != Initializing ] && [ "$state" != 'Not monitored' ]
}

# What the row ran has ended, the watchdogs too, within 20 s: a consumer
# that runs the path again and again (Monit) may have just started one when
# it was stopped.  One still running then is killed.
ended() {
	[ -s "$pids" ] || fail "$1: uptime-ms did not run"
	tries=200
	while [ "$tries" -gt 0 ] && still_running; do
		tries=$((tries - 1))
		sleep 0.1
	done
	while read -r pid watchdog; do
		gone "$pid" || fail "$1: uptime-ms, ignoring SIGTERM, still runs"
		gone "$watchdog" || fail "$1: the watchdog of uptime-ms still runs"
	done <"$pids"
	: >"$pids"
}

still_running() {
	while read -r pid watchdog; do
		! alive "$pid" && ! alive "$watchdog" || return 0
	done <"$pids"
	return 1
}

#   path                    row
while read -r path row; do
	status=0
	# shellcheck disable=SC2086 # the row's words
	$row </dev/null || status=$?
	case $status in
	0) ended "$path" ;;
	77) ;;
	*) fail "$path: status $status" ;;
	esac
done <<ROWS
nagios_plugin             row_plugin
nrpe                      row_nrpe
munin                     row_munin
prometheus_textfile       row_textfile
collectd_exec             row_collectd_exec
zabbix_agentd             row_zabbix agentd $UPTIME_MS_ZABBIX_AGENTD_DIR
zabbix_agent2             row_zabbix agent2 $UPTIME_MS_ZABBIX_AGENT2_DIR
monit                     row_monit
snmp_extend               row_snmp
ROWS
[ -z "$left" ] || skip "${left#; }"
