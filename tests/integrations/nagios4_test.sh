#!/bin/sh
# The Nagios plugin scheduled by a Nagios Core of the case's own, as the
# invoking user, through the command definition installed for it: the
# states it records and the performance data it splits from the output,
# each service checked once, as status.dat and a performance data file give
# them back.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
nagios=/usr/sbin/nagios4
need "$nagios" nagios4-core

plugin=check_uptime_ms
# Installs whose uptime-ms gives a fixed figure, or none at all.
runnable
nameable "$runnable"
fixed=$runnable/fixed hung=$runnable/hung
install_into "$fixed"
printf '#!/bin/sh\nprintf 86400000\n' >"$fixed/$UPTIME_MS_BINDIR/uptime-ms"
install_into "$hung"
printf '#!/bin/sh\nexec sleep 30\n' >"$hung/$UPTIME_MS_BINDIR/uptime-ms"

# Each service, the install whose command it runs and with what arguments
# (check_command's, after the !), and what Nagios must record: the state's
# number, the output and the performance data.  The real uptime's are worked
# out from it.
services=$(cat <<'ROWS'
real|real|!600:|||
plain|fixed||0|UPTIME OK - up 1d 00:00:00|'uptime'=86400s;;;0;
warning|fixed|!86399|1|UPTIME WARNING - up 1d 00:00:00|'uptime'=86400s;86399;;0;
critical|fixed|!86399!@86000:87000|2|UPTIME CRITICAL - up 1d 00:00:00|'uptime'=86400s;86399;@86000:87000;0;
hung|hung|!600:|3|UPTIME UNKNOWN - uptime-ms timed out after 10 seconds|
ROWS
)

# Each service is checked at once, all together, and not again for an hour
# (an interval is a second).
mkdir checkresults
objects=$case_dir/objects.cfg
cat >"$case_dir/nagios.cfg" <<EOF_CONFIG
nagios_user=$(id -un)
nagios_group=$(id -gn)
cfg_file=$objects
log_file=$case_dir/nagios.log
object_cache_file=$case_dir/objects.cache
precached_object_file=$case_dir/objects.precache
status_file=$case_dir/status.dat
status_update_interval=1
lock_file=$case_dir/nagios.lock
temp_file=$case_dir/nagios.tmp
temp_path=$case_dir
check_result_path=$case_dir/checkresults
query_socket=$temporary/nagios.qh
check_external_commands=0
check_workers=1
# Nagios ends a check that outlasts the plugin's own timeout, 10 s.
service_check_timeout=15
use_syslog=0
retain_state_information=0
use_retained_scheduling_info=0
check_for_updates=0
enable_notifications=0
interval_length=1
service_inter_check_delay_method=n
host_inter_check_delay_method=n
process_performance_data=1
service_perfdata_file=$case_dir/perfdata
service_perfdata_file_template=\$SERVICEDESC\$\t\$SERVICESTATEID\$\t\$SERVICEOUTPUT\$\t\$SERVICEPERFDATA\$
service_perfdata_file_mode=w
service_perfdata_file_processing_interval=0
illegal_macro_output_chars=\`~\$&|'"<>
EOF_CONFIG
cat >"$objects" <<'EOF_OBJECTS'
define timeperiod {
	timeperiod_name always
	alias always
	sunday 00:00-24:00
	monday 00:00-24:00
	tuesday 00:00-24:00
	wednesday 00:00-24:00
	thursday 00:00-24:00
	friday 00:00-24:00
	saturday 00:00-24:00
}
define command {
	command_name nothing
	command_line /bin/true
}
define contact {
	contact_name nobody
	host_notifications_enabled 0
	service_notifications_enabled 0
	host_notification_period always
	service_notification_period always
	host_notification_options n
	service_notification_options n
	host_notification_commands nothing
	service_notification_commands nothing
}
define host {
	host_name here
	address 127.0.0.1
	max_check_attempts 1
	check_period always
	notification_period always
	contacts nobody
}
EOF_OBJECTS
# Each install's command as it is installed, named after the install: the
# three have one name.
for from in real fixed hung; do
	case $from in
	real) prefix=$UPTIME_MS_PREFIX ;;
	fixed) prefix=$fixed ;;
	*) prefix=$hung ;;
	esac
	sed "s/^\([[:space:]]*command_name[[:space:]]\{1,\}$plugin\)$/\1_$from/" \
	    "$(configuration_dir "$prefix")/$UPTIME_MS_NAGIOS_COMMAND_DIR/uptime-ms.cfg" >"commands-$from.cfg"
	grep -q "command_name[[:space:]]*${plugin}_$from\$" "commands-$from.cfg" ||
		fail "the installed command is not $plugin: $(cat "commands-$from.cfg")"
	echo "cfg_file=$case_dir/commands-$from.cfg" >>"$case_dir/nagios.cfg"
done
printf '%s\n' "$services" | while IFS='|' read -r service from arguments _; do
	cat >>"$objects" <<EOF_SERVICE
define service {
	host_name here
	service_description $service
	check_command ${plugin}_$from$arguments
	max_check_attempts 1
	check_interval 3600
	retry_interval 3600
	notification_interval 0
	check_period always
	notification_period always
	contacts nobody
}
EOF_SERVICE
done

# What it only warns of is a fault too.
"$nagios" -v "$case_dir/nagios.cfg" >verify.log 2>&1 || fail "nagios4 -v: $(cat verify.log)"
grep -qx 'Total Warnings: 0' verify.log || fail "nagios4 -v warns: $(cat verify.log)"

before=$(reading)
start_daemon nagios4.log "$nagios" "$case_dir/nagios.cfg"
count=$(printf '%s\n' "$services" | wc -l)
checked() {
	running "$daemon" nagios4.log
	# Nagios removes it as it stops.
	cp status.dat status.seen 2>/dev/null && [ "$(awk '/^servicestatus \{/ { block = 1 }
		block && /^[[:space:]]*has_been_checked=1$/ { checked++ }
		/^[[:space:]]*\}/ { block = 0 }
		END { print checked + 0 }' status.seen)" -eq "$count" ]
}
poll "nagios4 checking every service" checked
after=$(reading)
# It writes the performance data file out as it stops.
stop_daemon "$daemon"
[ -s perfdata ] || fail "no performance data: $(cat nagios.log)"

# The block of each service in status.dat, on a line: KEY=VALUE...
status_of() {
	awk -v service="$1" '
		/^servicestatus \{/ { block = 1; line = ""; next }
		block && /^[[:space:]]*\}/ { if (name == service) print line; block = 0; name = ""; next }
		block { sub(/^[[:space:]]*/, ""); if (index($0, "service_description=") == 1) name = substr($0, 21)
			line = line "\t" $0 }
	' status.seen
}

printf '%s\n' "$services" | while IFS='|' read -r service _ _ state output perf; do
	lines=$(grep -c "^$service	" perfdata)
	[ "$lines" -eq 1 ] || fail "$service: $lines lines in the performance data, not 1: $(cat perfdata)"
	record=$(grep "^$service	" perfdata)
	got_state=$(printf '%s\n' "$record" | cut -f 2)
	got_output=$(printf '%s\n' "$record" | cut -f 3)
	got_perf=$(printf '%s\n' "$record" | cut -f 4)
	if [ "$service" = real ]; then
		value=${got_perf#"'uptime'="}
		value=${value%%s*}
		between "$value" $((before / 1000)) $((after / 1000)) "$service: the uptime Nagios recorded"
		state=0 word=OK
		[ "$value" -ge 600 ] || state=1 word=WARNING
		output="UPTIME $word - up $((value / 86400))d $(printf '%02d:%02d:%02d' \
		    $((value / 3600 % 24)) $((value / 60 % 60)) $((value % 60)))"
		perf="'uptime'=${value}s;600:;;0;"
	fi
	[ "$got_state" = "$state" ] || fail "$service: state $got_state, not $state: $record"
	[ "$got_output" = "$output" ] || fail "$service: output '$got_output', not '$output'"
	[ "$got_perf" = "$perf" ] || fail "$service: performance data '$got_perf', not '$perf'"
	block=$(status_of "$service")
	for field in "current_state=$state" "plugin_output=$output" "performance_data=$perf"; do
		case "$block	" in *"	$field	"*) ;; *) fail "$service: status.dat has no $field: $block" ;; esac
	done
done || exit 1
