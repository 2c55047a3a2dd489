#!/bin/sh
# The Nagios plugin through an NRPE daemon of the case's own, as installed
# with the command of the installed drop-in, and with a timeout.  NRPE runs
# as the invoking user, or as nobody for root, which it refuses to run as.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need nrpe nagios-nrpe-server
check_nrpe=/usr/lib/nagios/plugins/check_nrpe
need "$check_nrpe" nagios-nrpe-plugin

# Not root, NRPE takes its own user and group, and no other.
user=$(id -un) group=$(id -gn)
[ "$(id -u)" -ne 0 ] || user=nobody group=$(id -gn nobody)
# Where nobody can enter too.
runnable_by "$user"
prefix=$runnable
nameable "$prefix"
install_into "$prefix"
plugin=$prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
# An uptime-ms that does not answer, for the plugin's timeout.
hung=$runnable/hung
install_into "$hung"
printf '#!/bin/sh\nexec sleep 30\n' >"$hung/$UPTIME_MS_BINDIR/uptime-ms"
port=$(free_port)
before=$(reading)
# A second command whose threshold the uptime is bound to cross: the state
# NRPE passes on is the plugin's.
cat >"$prefix/nrpe.cfg" <<EOF_CONFIG
server_address=127.0.0.1
server_port=$port
allowed_hosts=127.0.0.1
nrpe_user=$user
nrpe_group=$group
dont_blame_nrpe=0
command_timeout=5
include=$(configuration_dir "$prefix")/$UPTIME_MS_NRPE_DIR/uptime-ms.cfg
command[uptime_critical]=$plugin -c $((before / 1000 + 86400)):
command[uptime_hung]=$hung/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms -t 1 -w 600:
EOF_CONFIG
start_daemon nrpe.log nrpe -c "$prefix/nrpe.cfg" -f
await_port "$daemon" nrpe.log "$port"
answers() {
	running "$daemon" nrpe.log
	"$check_nrpe" -H 127.0.0.1 -p "$port" >/dev/null 2>&1
}
poll "nrpe answering on 127.0.0.1:$port" answers

# The installed command warns below 600 s.
#   command           state      status
while read -r command state status; do
	line=$("$check_nrpe" -H 127.0.0.1 -p "$port" -c "$command")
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

# The plugin gives up before NRPE would (5 s here), and NRPE passes on its
# UNKNOWN.
expect 3 'inline:UPTIME UNKNOWN - uptime-ms timed out after 1 seconds\n' empty \
    "$check_nrpe" -H 127.0.0.1 -p "$port" -c uptime_hung
