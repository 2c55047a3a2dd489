#!/bin/sh
# The node exporter's textfile collector reads what the installed writer
# wrote: run by hand, as the systemd service runs it, and as the crontab line
# runs it, each time passing promtool's checks as written and as exported.
# The exporter is the case's own, on 127.0.0.1.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need prometheus-node-exporter prometheus-node-exporter
need systemd-analyze systemd
need curl curl
need promtool prometheus

prefix=$UPTIME_MS_PREFIX
writer=$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/prometheus-textfile
units=$prefix/$UPTIME_MS_SYSTEMD_UNIT_DIR
service=$units/uptime-ms-prometheus.service
crontab=$(configuration_dir "$prefix")/$UPTIME_MS_CRON_DIR/uptime-ms
metric=$UPTIME_MS_PROMETHEUS_METRIC
mkdir textfile

port=$(free_port)
start_daemon exporter.log prometheus-node-exporter --web.listen-address="127.0.0.1:$port" \
    --collector.disable-defaults --collector.textfile \
    --collector.textfile.directory="$UPTIME_MS_CASE_DIR/textfile"
await_port "$daemon" exporter.log "$port"
scrape() {
	kill -0 "$daemon" 2>/dev/null || fail "the exporter stopped: $(cat exporter.log)"
	curl -sf "http://127.0.0.1:$port/metrics" >metrics 2>curl.log
}
poll "the exporter answering on 127.0.0.1:$port" scrape

# The directory the service and the crontab line write to is the one the
# exporter reads by default; the case's exporter reads another.
default=$(prometheus-node-exporter --help 2>&1 | grep -o -- '--collector.textfile.directory="[^"]*"')
default=${default#*\"}
default=${default%\"}
[ -n "$default" ] || fail "the exporter's --help names no default textfile directory"

# What it only warns of, such as an unknown key, is a fault too.
if ! systemd-analyze verify --man=no "$service" "$units/uptime-ms-prometheus.timer" \
    >verify.log 2>&1 || [ -s verify.log ]; then
	fail "systemd-analyze verify: $(cat verify.log)"
fi
grep -qx 'Type=oneshot' "$service" || fail "the service is not a oneshot one, which a timer restarts"
execstart=$(sed -n 's/^ExecStart=//p' "$service")
# systemd would expand them itself.
case $execstart in *[%\$\\\"\']*) fail "ExecStart has % \$ \\ or quotes: $execstart" ;; esac
grep -qx "ReadWritePaths=$default" "$service" ||
	fail "the service may not write to $default: $(cat "$service")"
# A oneshot has no start timeout unless given one: a run that hung would keep
# the timer from starting the next.  Within the timer's period, so that it
# does not delay the next.
seconds() {
	value=$(sed -n "s/^$1=//p" "$2")
	case $value in
	*[!0-9]*s) value= ;;
	*s) value=${value%s} ;;
	*[!0-9]*) value= ;;
	esac
	[ -n "$value" ] || fail "$1= in $2 is not a whole number of seconds: $(cat "$2")"
	echo "$value"
}
start_timeout=$(seconds TimeoutStartSec "$service") || exit 1
period=$(seconds OnUnitActiveSec "$units/uptime-ms-prometheus.timer") || exit 1
# 0 is none.
if [ "$start_timeout" -eq 0 ] || [ "$start_timeout" -ge "$period" ]; then
	fail "TimeoutStartSec=${start_timeout}s, not between 0 and the timer's ${period}s"
fi

# Uncommented, as the operator turns it on.
cronline=$(sed -n 's/^#\([^ ]\)/\1/p' "$crontab")
[ "$(printf '%s\n' "$cronline" | wc -l)" -eq 1 ] || fail "the crontab has more than one line: $cronline"
# cron makes the first % a line end; five fields of time and the user come first.
case $cronline in *%*) fail "the crontab line has a %: $cronline" ;; esac
set -f
# shellcheck disable=SC2086 # the fields
set -- $cronline
set +f
[ $# -gt 6 ] || fail "the crontab line has no command: $cronline"
[ "$6" = root ] || fail "the crontab line runs as $6, not root: $cronline"
cron_command=${cronline#"$1 $2 $3 $4 $5 $6 "}
# Where the package was removed but its configuration kept, the line runs
# nothing: the writer only while it is there.
[ "$cron_command" = "[ ! -x $writer ] || $writer $default" ] ||
	fail "the crontab line is not '[ ! -x $writer ] || $writer $default': $cronline"

# As each runs it, in its own environment; the words are the line's own.
run_writer() {
	case $1 in
	by_hand) "$writer" "$UPTIME_MS_CASE_DIR/textfile" ;;
	by_systemd)
		# shellcheck disable=SC2086 # systemd splits ExecStart on spaces
		set -- $execstart
		[ "$2" = "$default" ] || fail "ExecStart writes to $2, not $default"
		env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
		    "$1" "$UPTIME_MS_CASE_DIR/textfile"
		;;
	by_cron)
		case $cron_command in
		*" $default") ;;
		*) fail "the crontab line writes elsewhere than $default: $cronline" ;;
		esac
		env -i HOME=/ LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin \
		    /bin/sh -c "${cron_command% "$default"} \"\$1\"" sh "$UPTIME_MS_CASE_DIR/textfile"
		;;
	esac
}

sample() { grep "^$metric " metrics; }
# promtool on the file as written, and on what the exporter makes of it: its
# own metrics are not all promtool's.  A metric without a sample is not
# exported at all.
promtool_passes() {
	promtool check metrics <"textfile/$UPTIME_MS_PROMETHEUS_FILE" >promtool.log 2>&1 ||
		fail "$1: promtool on the file: $(cat promtool.log)"
	[ "$2" = exported ] || return 0
	grep -e "^# HELP $metric " -e "^# TYPE $metric " -e "^${metric}[ {]" metrics >exported ||
		fail "$1: the exporter gives no $metric"
	promtool check metrics <exported >promtool.log 2>&1 ||
		fail "$1: promtool on the exporter's $metric: $(cat promtool.log)"
}
# The file as written and as exported has the metric, but no sample.
no_sample() {
	scrape || fail "scraping: $(cat curl.log)"
	sample && fail "$1: a sample"
	grep -q '^forged' metrics && fail "$1: a forged metric"
	grep -qx 'node_textfile_scrape_error 0' metrics || fail "$1: the exporter could not read the file"
	promtool_passes "$1" written
}
for writer_run in by_hand by_systemd by_cron; do
	rm -f textfile/*
	before=$(reading)
	run_writer "$writer_run" || fail "$writer_run: status $?"
	scrape || fail "scraping after $writer_run: $(cat curl.log)"
	after=$(reading)
	grep -qx "# TYPE $metric gauge" metrics || fail "$writer_run: no gauge $metric: $(cat metrics)"
	grep -q "^# HELP $metric " metrics || fail "$writer_run: no HELP for $metric"
	grep -qx 'node_textfile_scrape_error 0' metrics || fail "$writer_run: the exporter could not read the file"
	value=$(sample) || fail "$writer_run: no $metric sample: $(cat metrics)"
	promtool_passes "$writer_run" exported
	between "${value#"$metric "}" $((before / 1000)) $((after / 1000)) "$writer_run: the scraped uptime"
	set -- textfile/*
	[ "$*" = "textfile/$UPTIME_MS_PROMETHEUS_FILE" ] || fail "$writer_run left $* in the directory"
done

# Without a figure the metric has no sample, and the writer says so.
runnable
nameable "$runnable"
install_standin_into "$runnable/standin"
writer=$runnable/standin/$UPTIME_MS_LIBEXECDIR/uptime-ms/prometheus-textfile
export STANDIN_OUTPUT STANDIN_STATUS
while IFS=: read -r STANDIN_OUTPUT STANDIN_STATUS; do
	STANDIN_OUTPUT=$(printf '%b' "$STANDIN_OUTPUT")
	what="uptime-ms printing '$STANDIN_OUTPUT', status $STANDIN_STATUS"
	# Renamed into place: another file each time.
	was=$(stat -c %i "textfile/$UPTIME_MS_PROMETHEUS_FILE")
	expect 1 empty empty "$writer" textfile
	[ "$(stat -c %i "textfile/$UPTIME_MS_PROMETHEUS_FILE")" != "$was" ] || fail "$what: the file was written in place"
	no_sample "$what"
done <<'ROWS'
5000000:1
0000:0
:0
abc:0
5000000\nforged 1:0
5000000 # {a="b"}:0
05000000:0
1234567890123456789:0
ROWS
# The longest figure, 18 digits, whole.
STANDIN_OUTPUT=123456789012345678 STANDIN_STATUS=0
expect 0 empty empty "$writer" textfile
expect 0 "inline:$metric 123456789012345\n" empty grep "^$metric " "textfile/$UPTIME_MS_PROMETHEUS_FILE"
[ "$(cd textfile && echo *)" = "$UPTIME_MS_PROMETHEUS_FILE" ] || fail "partial files left: $(ls textfile)"
expect 2 empty 'inline:usage: prometheus-textfile DIRECTORY\n' "$writer"

# An uptime-ms that hangs, ignoring SIGTERM, longer than the 60 s that bound
# the writer here: the writer's own bound ends it, and the file keeps no
# sample, not the last one.
cat >"$runnable/standin/$UPTIME_MS_BINDIR/uptime-ms" <<'EOF_HANGS'
#!/bin/sh
echo "$$ $PPID" >"$HUNG_PID"
trap '' TERM
exec sleep 600
EOF_HANGS
export HUNG_PID="$temporary/hung.pid"
"$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/prometheus-textfile" textfile || fail "the writer failed"
scrape || fail "scraping: $(cat curl.log)"
sample >/dev/null || fail "no sample before uptime-ms hung"
expect 1 empty 'inline:prometheus-textfile: uptime-ms timed out after 3 seconds\n' \
    timeout -k 5 60 "$writer" textfile
read -r pid watchdog <"$HUNG_PID" || fail "the writer did not run uptime-ms"
gone "$pid" || fail "uptime-ms, ignoring SIGTERM, still runs after the writer"
gone "$watchdog" || fail "the writer's watchdog still runs after it"
no_sample "uptime-ms hung"

# Whatever fails, the partial file goes.  mv fails; then mv, and then
# timeout(1), are missing: without mv the file stays as it was, without
# timeout(1) it keeps no sample.
install_standin_into "$runnable/standin"
export STANDIN_OUTPUT=5000000 STANDIN_STATUS=0
"$writer" textfile || fail "the writer failed"
mkdir failing only-mv-and-rm
printf '#!/bin/sh\necho "mv: refused" >&2\nexit 1\n' >failing/mv
chmod 755 failing/mv
ln -s "$(command -v mv)" "$(command -v rm)" only-mv-and-rm/
was=$(cat "textfile/$UPTIME_MS_PROMETHEUS_FILE")
expect 1 empty 'inline:mv: refused\n' env PATH="$UPTIME_MS_CASE_DIR/failing:$PATH" "$writer" textfile
[ "$(cat "textfile/$UPTIME_MS_PROMETHEUS_FILE")" = "$was" ] || fail "the file changed, though mv failed"
expect 1 empty 'match:prometheus-textfile: no mv(1) on the PATH*' \
    env PATH=/nonexistent "$writer" textfile
[ "$(cat "textfile/$UPTIME_MS_PROMETHEUS_FILE")" = "$was" ] || fail "the file changed, without mv"
expect 1 empty 'inline:prometheus-textfile: no timeout(1) on the PATH to bound uptime-ms with\n' \
    env PATH="$UPTIME_MS_CASE_DIR/only-mv-and-rm" "$writer" textfile
no_sample "without timeout(1)"
[ "$(cd textfile && echo *)" = "$UPTIME_MS_PROMETHEUS_FILE" ] || fail "partial files left: $(ls textfile)"
