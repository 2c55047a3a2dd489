#!/bin/sh
# The Nagios plugin through an NRPE daemon of the case's own, as installed
# with the command of the installed nrpe.cfg; NRPE runs it as nobody.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need nrpe nagios-nrpe-server
check_nrpe=/usr/lib/nagios/plugins/check_nrpe
need "$check_nrpe" nagios-nrpe-plugin

make_temporary
prefix=$temporary
install_into "$prefix"
plugin=$prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
before=$(reading)
# A second command whose threshold the uptime is bound to cross: the state
# NRPE passes on is the plugin's.
cat >"$prefix/nrpe.cfg" <<EOF_CONFIG
pid_file=$prefix/nrpe.pid
server_address=127.0.0.1
server_port=$UPTIME_MS_PORT
allowed_hosts=127.0.0.1
nrpe_user=nobody
nrpe_group=nogroup
dont_blame_nrpe=0
include=$prefix/$UPTIME_MS_SYSCONFDIR/$UPTIME_MS_NRPE_DIR/uptime-ms.cfg
command[uptime_critical]=$plugin -c $((before / 1000 + 86400)):
EOF_CONFIG
nrpe -c "$prefix/nrpe.cfg" -f >nrpe.log 2>&1 &
daemons=$!
answers() {
	kill -0 "$daemons" 2>/dev/null || fail "nrpe stopped: $(cat nrpe.log)"
	"$check_nrpe" -H 127.0.0.1 -p "$UPTIME_MS_PORT" >/dev/null 2>&1
}
poll "nrpe answering on 127.0.0.1:$UPTIME_MS_PORT" answers

# The installed command warns below 600 s.
#   command           state      status
while read -r command state status; do
	line=$("$check_nrpe" -H 127.0.0.1 -p "$UPTIME_MS_PORT" -c "$command")
	got=$?
	after=$(reading)
	value=${line##*"'uptime'="}
	value=${value%%s*}
	between "$value" $((before / 1000)) $((after / 1000)) "$command through nrpe"
	if [ "$state" = installed ]; then
		state=OK status=0
		[ "$value" -ge 600 ] || state=WARNING status=1
	fi
	case $line in
	"UPTIME $state - "*" | 'uptime'=${value}s;"*) ;;
	*) fail "$command through nrpe: $line" ;;
	esac
	[ "$got" -eq "$status" ] || fail "$command through nrpe: status $got, not $status: $line"
done <<'ROWS'
check_uptime_ms   installed  -
uptime_critical   CRITICAL   2
ROWS
