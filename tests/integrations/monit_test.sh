#!/bin/sh
# monit of the case's own, with the installed snippet in its control file,
# checks the program: its last output, and the state it gives.  Beside it,
# copies of the snippet's checks run stand-ins, one a row.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need monit monit
# It takes its home directory from the user database.
named monit

# Its files, the sockets' short paths among them; the rows' programs, which
# it runs, in $runnable.
dir=$temporary
runnable
snippet=$(configuration_dir "$UPTIME_MS_PREFIX")/$UPTIME_MS_MONIT_DIR/uptime-ms
cat >"$dir/monitrc" <<EOF_CONFIG
set daemon 1
set logfile $dir/monit.log
set pidfile $dir/monit.pid
set idfile $dir/monit.id
set statefile $dir/monit.state
set httpd unixsocket $dir/monit.sock
	allow localhost
include $snippet
EOF_CONFIG

# A figure is OK, with that output; anything else, a failure or a killed
# program, an alert.  A row: what the stand-in prints, its status, the
# signal that kills it, the output of an OK state (none: an alert).
rows=''
row=0
while IFS=: read -r output status signal expected; do
	row=$((row + 1))
	rows="$rows row$row"
	# shellcheck disable=SC2016 # the stand-in's own line
	printf '#!/bin/sh\nSTANDIN_OUTPUT=$(printf %%b %s) STANDIN_STATUS=%s STANDIN_SIGNAL=%s exec %s\n' \
	    "'$output'" "$status" "'$signal'" "$UPTIME_MS_STANDIN" >"$runnable/row$row"
	chmod 755 "$runnable/row$row"
	eval "expected_row$row=\$expected"
	eval "what_row$row=\"printing '\$output', status \$status\${signal:+, killed by \$signal}\""
	sed "s|^check program uptime-ms with path \"[^\"]*\"|check program row$row with path \"$runnable/row$row\"|" \
	    "$snippet" >"$dir/row$row.monitrc"
	echo "include $dir/row$row.monitrc" >>"$dir/monitrc"
done <<ROWS
$(figure_rows)
5000000\nabc:0::
ROWS
# And one that hangs, ignoring SIGTERM: the snippet's timeout ends it.
printf '#!/bin/sh\ntrap "" TERM\nexec sleep 600\n' >"$runnable/hung"
chmod 755 "$runnable/hung"
sed "s|^check program uptime-ms with path \"[^\"]*\"|check program hung with path \"$runnable/hung\"|" \
    "$snippet" >"$dir/hung.monitrc"
grep -q '^check program hung with path .* with timeout [1-9][0-9]* seconds$' "$dir/hung.monitrc" ||
	fail "the snippet's check has no timeout: $(cat "$snippet")"
echo "include $dir/hung.monitrc" >>"$dir/monitrc"
chmod 600 "$dir/monitrc"
monit -c "$dir/monitrc" -t >monit.out 2>&1 || fail "monit -t: $(cat monit.out)"

before=$(reading)
start_daemon monit.out monit -c "$dir/monitrc" -I
# Sets state and output from monit's status of the service $1.
status() {
	running "$daemon" monit.out
	monit -c "$dir/monitrc" status "$1" >monit.status 2>&1 || return 1
	state='' output=''
	while read -r key value; do
		case $key in
		status) state=$value ;;
		last) case $value in output*) output=${value#output} output=${output#"${output%%[! ]*}"} ;; esac ;;
		esac
	done <monit.status
	[ -n "$state" ] && [ "$state" != Initializing ] && [ "$state" != 'Not monitored' ]
}
poll "monit running uptime-ms" status uptime-ms
after=$(reading)
[ "$state" = OK ] || fail "monit's state for uptime-ms: $state: $(cat monit.status)"
between "$output" "$before" "$after" "the output monit saw"
for row in $rows; do
	poll "monit running $row" status "$row"
	eval "expected=\$expected_$row what=\$what_$row"
	if [ -n "$expected" ]; then
		if [ "$state" != OK ] || [ "$output" != "$expected" ]; then
			fail "uptime-ms $what: monit says $state, output '$output', not OK, '$expected'"
		fi
	else
		[ "$state" != OK ] || fail "uptime-ms $what: monit says OK: $(cat monit.status)"
	fi
done
# Within the poll's 20 s: Monit reports the hang after the snippet's timeout.
poll "monit ending the hung uptime-ms" status hung
[ "$state" != OK ] || fail "uptime-ms hanging: monit says OK: $(cat monit.status)"
grep -q "'hung' program timed out" "$dir/monit.log" ||
	fail "uptime-ms hanging: monit did not time it out: $(cat "$dir/monit.log")"
