#!/bin/sh
# Icinga 2 of the case's own, in its own directories as the invoking user,
# validates the installed CheckCommand, linked into its conf.d as the
# operator links it, with a service that uses it, and gives the command
# back as the plugin with its three options.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
icinga2=/usr/sbin/icinga2
need "$icinga2" icinga2-bin
# It takes the user and group it runs as by name, and looks them up.
named icinga2

command=$(configuration_dir "$UPTIME_MS_PREFIX")/$UPTIME_MS_ICINGA2_DIR/uptime-ms.conf
plugin=$UPTIME_MS_PREFIX/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
mkdir conf.d cache data log spool run state
ln -s "$command" conf.d/
cat >icinga2.conf <<'EOF_CONFIG'
object CheckCommand "nothing" {
	command = [ "/bin/true" ]
}
object Host "here" {
	check_command = "nothing"
}
object Service "uptime" {
	host_name = "here"
	check_command = "uptime_ms"
	vars.uptime_ms_warning = "600:"
}
include_recursive "conf.d"
EOF_CONFIG
# Every directory it would use is the case's, and it stays the invoking user.
dir=$UPTIME_MS_CASE_DIR
run() {
	"$icinga2" "$@" -DRunAsUser="$(id -un)" -DRunAsGroup="$(id -gn)" \
	    -DConfigDir="$dir" -DDataDir="$dir/data" -DLogDir="$dir/log" -DCacheDir="$dir/cache" \
	    -DSpoolDir="$dir/spool" -DInitRunDir="$dir/run" -DStateDir="$dir/state"
}
expect 0 save:validated ignore run daemon -C -c "$dir/icinga2.conf"
# What it only warns of is a fault too.
! grep -e ' warning/' -e ' critical/' validated || fail "icinga2 daemon -C warns: $(cat validated)"
grep -q 'Instantiated 1 Service' validated || fail "icinga2 has no service: $(cat validated)"
expect 0 save:object ignore run object list --type CheckCommand --name uptime_ms
grep -qxF "  * command = [ \"$plugin\" ]" object || fail "the command is not $plugin: $(cat object)"
for option in -w -c -t; do
	grep -qx "    \* $option" object || fail "the command has no $option: $(cat object)"
done
