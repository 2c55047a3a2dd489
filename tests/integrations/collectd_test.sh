#!/bin/sh
# collectd of the case's own, as the invoking user, runs the installed exec
# plugin script as the installed drop-in has it, turned on, and its csv plugin
# writes what arrived into the case's directory.  The exec plugin runs no
# program as root, and switches to no other user unless collectd is root: it
# runs the script as nobody where the case is root, as the file has it, and
# as the invoking user otherwise, as an operator of an unprivileged collectd
# would set it.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need collectd collectd-core
# The exec plugin takes the user a program runs as by name, and looks it up.
named "collectd's exec plugin"

if [ "$(id -u)" = 0 ]; then
	user=nobody
else
	user=$(id -un)
fi
# Where nobody can read it.
runnable_by "$user"
prefix=$runnable
nameable "$prefix"
install_into "$prefix"
script=$prefix/$UPTIME_MS_LIBEXECDIR/uptime-ms/collectd-exec
host=uptime-ms-test
# The installed drop-in, turned on as the operator does: its lines
# uncommented, and the user set where collectd is not root.
drop_in=$(configuration_dir "$prefix")/$UPTIME_MS_COLLECTD_DIR/uptime-ms.conf
sed -e 's/^#\([^ ]\)/\1/' -e "s|^\([[:space:]]*Exec[[:space:]]*\)\"[^\"]*\"|\1\"$user\"|" \
    "$drop_in" >"$temporary/exec.conf"
grep -q "^[[:space:]]*Exec[[:space:]]*\"$user\" \"/bin/sh\" \"-c\" \"\\[ ! -x $script \\] || exec $script\"\$" \
    "$temporary/exec.conf" ||
	fail "the installed drop-in has no Exec line for $script: $(cat "$temporary/exec.conf")"

# collectd, running, has stored what the exec plugin gave in an RRD file.
stored_rrd() {
	running "$daemon" collectd.out
	[ -s "rrd/$host/uptime_ms/gauge-uptime.rrd" ]
}

# With collectd-core alone there is no collectd.conf: the README has the
# operator copy Debian's example, which includes the drop-ins' directory,
# and install librrd8, which its rrdtool plugin loads and collectd-core only
# recommends.  collectd -t passes without it; collectd itself stops at once.
# Run with the example, its directories and name the case's own, collectd
# keeps running and its rrdtool plugin stores the uptime.
if [ "$UPTIME_MS_VARIANT" = debian_example ]; then
	example=/usr/share/doc/collectd-core/examples/collectd.conf
	[ -r "$example" ] ||
		skip "no $example (Debian: install collectd-core, its documentation not excluded)"
	if ldd /usr/lib/collectd/rrdtool.so 2>/dev/null | grep -q 'librrd.*not found'; then
		need librrd.so.8 librrd8
	fi
	included=/etc/$UPTIME_MS_COLLECTD_DIR
	awk -v dir="$included" '$0 == "<Include \"" dir "\">" { block = 1; next }
		block && /^[[:space:]]*Filter "\*\.conf"$/ { found = 1 }
		block && /^<\/Include>/ { block = 0 }
		END { exit !found }' "$example" ||
		fail "$example includes no $included/*.conf"
	mkdir conf.d
	cp "$temporary/exec.conf" conf.d/uptime-ms.conf
	printf '%s\n' "Hostname \"$host\"" "BaseDir \"$case_dir\"" "PIDFile \"$case_dir/collectd.pid\"" >example.conf
	sed -e "s|^<Include \"$included\">|<Include \"$case_dir/conf.d\">|" \
	    -e "s|^\([[:space:]]*DataDir[[:space:]]*\)\"/var/lib/collectd/rrd\"|\1\"$case_dir/rrd\"|" \
	    "$example" >>example.conf
	grep -q "DataDir \"$case_dir/rrd\"" example.conf || fail "$example sets no rrdtool DataDir"
	expect 0 empty empty collectd -t -C example.conf
	start_daemon collectd.out collectd -C example.conf -f
	poll "collectd with the example stores rrd/$host/uptime_ms/gauge-uptime.rrd" stored_rrd
	stop_daemon "$daemon"
	exit 0
fi

# Runs collectd, at an interval of half a second, which the script takes as
# it comes, until $1 values arrive, and sets values to them.
collect() {
	rm -rf csv
	cat >collectd.conf <<EOF_CONFIG
Hostname "$host"
FQDNLookup false
BaseDir "$case_dir"
PIDFile "$case_dir/collectd.pid"
Interval 0.5
LoadPlugin logfile
<Plugin logfile>
	File "$case_dir/collectd.log"
</Plugin>
LoadPlugin csv
<Plugin csv>
	DataDir "$case_dir/csv"
</Plugin>
# Include splits its path at spaces, quoted or not.
Include "$temporary/exec.conf"
EOF_CONFIG
	start_daemon collectd.out collectd -C collectd.conf -f
	poll "$1 values in csv/$host/uptime_ms/gauge-uptime-*" arrived "$1"
	stop_daemon "$daemon"
}
arrived() {
	running "$daemon" collectd.log
	# The script's own refusal, as the exec plugin logs it.
	if refused=$(grep 'collectd-exec: COLLECTD_' collectd.log); then
		fail "the exec plugin script refused to run: $refused"
	fi
	values=''
	count=0
	for file in "csv/$host/uptime_ms/gauge-uptime-"*; do
		[ -f "$file" ] || return 1
		while IFS=, read -r time value; do
			case $time in epoch) continue ;; esac
			values="$values ${value%%.*}"
			count=$((count + 1))
		done <"$file"
	done
	[ "$count" -ge "$1" ]
}

before=$(reading)
collect 2
after=$(reading)
for value in $values; do
	between "$value" $((before / 1000)) $((after / 1000)) "the uptime collectd stored"
done

# A figure gives whole seconds; anything else an unknown value, which
# collectd stores as nan.  A row: what the stand-in prints, the signal that
# kills it, the value stored.
cp "$UPTIME_MS_STANDIN" "$prefix/$UPTIME_MS_BINDIR/uptime-ms"
export STANDIN_OUTPUT STANDIN_SIGNAL
while IFS='|' read -r STANDIN_OUTPUT STANDIN_SIGNAL expected; do
	collect 1
	for value in $values; do
		[ "$value" = "$expected" ] ||
			fail "uptime-ms printing '$STANDIN_OUTPUT'${STANDIN_SIGNAL:+, killed by $STANDIN_SIGNAL}: collectd stored $value, not $expected"
	done
done <<'ROWS'
123456789012345678||123456789012345
5000000 N:7||nan
0000||nan
1234567890123456789||nan
1234567890123456789012||nan
5000000|SEGV|nan
ROWS
STANDIN_SIGNAL=''

# The script by itself, for one interval: this sleep ends it.
mkdir one-interval
printf '#!/bin/sh\necho "sleep $*"\nexit 1\n' >one-interval/sleep
chmod 755 one-interval/sleep
export COLLECTD_HOSTNAME COLLECTD_INTERVAL STANDIN_OUTPUT=5000000
once() {
	output=$(PATH=$case_dir/one-interval:$PATH "$script" 2>&1)
}

# The interval is declared, and slept, as collectd passes it.
COLLECTD_HOSTNAME=$host
for COLLECTD_INTERVAL in 10.000 2.500 2.5 0.500 1; do
	once && fail "interval $COLLECTD_INTERVAL: the script goes on when sleep fails"
	[ "$output" = "PUTVAL \"$host/uptime_ms/gauge-uptime\" interval=$COLLECTD_INTERVAL N:5000
sleep $COLLECTD_INTERVAL" ] || fail "interval $COLLECTD_INTERVAL: $output"
done

# What collectd passes on could forge a line: the script gives up at once,
# with a message.
while IFS=: read -r COLLECTD_HOSTNAME COLLECTD_INTERVAL; do
	once && fail "$COLLECTD_HOSTNAME, interval $COLLECTD_INTERVAL: status 0"
	case $output in
	'collectd-exec: '*) ;;
	*) fail "$COLLECTD_HOSTNAME, interval $COLLECTD_INTERVAL: $output" ;;
	esac
done <<'ROWS'
:1.000
a"b:1.000
a b:1.000
a/b:1.000
host:
host:0
host:0.000
host:x
host:-1
host:1e3
host:1.2.3
host:1 2
ROWS
