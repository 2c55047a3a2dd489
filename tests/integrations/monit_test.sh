#!/bin/sh
# monit of the case's own, with the installed snippet in its control file,
# checks the program: its last output, and the state it gives.  Beside it,
# copies of the snippet's checks run stand-ins, one a row.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need monit monit

make_temporary
dir=$temporary
snippet=$UPTIME_MS_PREFIX/$UPTIME_MS_SYSCONFDIR/$UPTIME_MS_MONIT_DIR/uptime-ms
cat >"$dir/monitrc" <<EOF_CONFIG
set daemon 1
set logfile $UPTIME_MS_CASE_DIR/monit.log
set pidfile $dir/monit.pid
set idfile $dir/monit.id
set statefile $dir/monit.state
set httpd unixsocket $dir/monit.sock
	allow localhost
include $snippet
EOF_CONFIG

# Anything but a figure, or a failure, is an alert.
rows=''
row=0
while IFS=: read -r output status; do
	row=$((row + 1))
	rows="$rows row$row"
	# shellcheck disable=SC2016 # the stand-in's own line
	printf '#!/bin/sh\nSTANDIN_OUTPUT=$(printf %%b %s) STANDIN_STATUS=%s exec %s\n' \
	    "'$output'" "$status" "$UPTIME_MS_STANDIN" >"$dir/row$row"
	chmod 755 "$dir/row$row"
	sed "s|^check program uptime-ms with path .*|check program row$row with path \"$dir/row$row\"|" \
	    "$snippet" >"$dir/row$row.monitrc"
	echo "include $dir/row$row.monitrc" >>"$dir/monitrc"
done <<'ROWS'
5000000:1
0000:0
abc:0
5000000\nabc:0
ROWS
chmod 600 "$dir/monitrc"
monit -c "$dir/monitrc" -t >monit.out 2>&1 || fail "monit -t: $(cat monit.out)"

before=$(reading)
monit -c "$dir/monitrc" -I >monit.out 2>&1 &
daemons=$!
# Sets state and output from monit's status of the service $1.
status() {
	kill -0 "$daemons" 2>/dev/null || fail "monit stopped: $(cat monit.out)"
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
	[ "$state" != OK ] || fail "$row: monit says OK: $(cat "$dir/$row") $(cat monit.status)"
done
