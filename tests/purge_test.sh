#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# What an uninstall leaves behind, as root on a Debian machine with the
# consumers installed (CI runs it; it changes the system while it runs):
#   purge_test.sh DEB [RPM]
# installs DEB with apt, sets up every consumer as the README says, reinstalls
# and removes it, then purges it, checking after each step that every
# consumer still starts and, after the purge, shows no uptime-ms value and
# that nothing of the package's or of that set-up is left.  With RPM, the
# .rpm's erase scriptlets run against a root of their own.
#   purge_test.sh --uninstall SOURCE_DIR
# runs the README's build, package, install and uninstall commands in both
# orders, installing below a scratch DESTDIR, and checks that nothing of the
# project's own is left there.
# The machine is left as it was found; the package must not be installed.
set -eu

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/uptime-ms-purge.XXXXXX")
chmod 755 "$scratch"
daemons=''
installed=''
sample=''
cleanup() {
	for pid in $daemons; do
		kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
	done
	# Whatever a failure left, even where the package's scripts left it.
	if [ -n "$installed" ]; then
		DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq uptime-ms >/dev/null 2>&1 || true
		rm -f /etc/munin/plugins/uptime_ms /etc/monit/conf-enabled/uptime-ms \
		    /etc/systemd/system/timers.target.wants/uptime-ms-prometheus.timer
		[ -z "$sample" ] || rm -f "$sample"
	fi
	rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# The README's commands, pasted in ORDER (package-install or
# install-package), below DESTDIR $scratch/ORDER.
check_uninstall_order() {
	source=$1 order=$2
	build=$source/build/release root=$scratch/$order
	if [ "$order" = package-install ]; then
		(cd "$build" && cpack -G 'DEB;TGZ' -B "$scratch/packages-$order" >"$scratch/cpack.log" 2>&1) ||
			fail "cpack: $(cat "$scratch/cpack.log")"
	fi
	DESTDIR=$root cmake --install "$build" --strip >"$scratch/install.log" 2>&1 ||
		fail "cmake --install: $(cat "$scratch/install.log")"
	if [ "$order" = install-package ]; then
		(cd "$build" && cpack -G 'DEB;TGZ' -B "$scratch/packages-$order" >"$scratch/cpack.log" 2>&1) ||
			fail "cpack: $(cat "$scratch/cpack.log")"
	fi
	# The uninstall line, with the DESTDIR its paths are below.
	sed "s|^|$root|" "$build/install_manifest.txt" >"$scratch/manifest"
	if ! { xargs rm -f <"$scratch/manifest" &&
		rmdir "$root/usr/local/libexec/uptime-ms" "$root/usr/local/share/doc/uptime-ms"; }; then
		fail "$order: the uninstall failed"
	fi
	left=$(find "$root" ! -type d)
	[ -z "$left" ] || fail "$order: the uninstall left $left"
	left=$(find "$root" -name '*uptime[-_]ms*')
	[ -z "$left" ] || fail "$order: the uninstall left $left"
}

if [ "${1-}" = --uninstall ]; then
	[ $# -eq 2 ] || fail "usage: $0 --uninstall SOURCE_DIR"
	(cd "$2" && cmake --preset release >"$scratch/build.log" 2>&1 &&
		cmake --build --preset release >>"$scratch/build.log" 2>&1) ||
		fail "the README's build: $(cat "$scratch/build.log")"
	for order in package-install install-package; do
		check_uninstall_order "$2" "$order"
	done
	echo "purge_test.sh: both orders of the README's commands leave nothing behind"
	exit 0
fi

case $# in
1 | 2) ;;
*) fail "usage: $0 DEB [RPM] (or --uninstall SOURCE_DIR)" ;;
esac
deb=$(realpath "$1")
rpm_file=${2:+$(realpath "$2")}
[ "$(id -u)" -eq 0 ] || fail "run as root: it installs and purges the package"
for tool in apt-get dpkg nrpe zabbix_agentd zabbix_agent2 munin-run collectd monit \
    prometheus-node-exporter curl systemctl; do
	command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
check_nrpe=/usr/lib/nagios/plugins/check_nrpe
[ -x "$check_nrpe" ] || fail "check_nrpe is not installed (Debian: nagios-nrpe-plugin)"
! dpkg-query -W -f='${Status}' uptime-ms 2>/dev/null | grep -q 'ok installed' ||
	fail "uptime-ms is installed already: this check installs and purges it"

# Where the system's exporter reads, by default: where the package's timer
# and cron line must write, and whence its removal takes the sample.
textfile=$(prometheus-node-exporter --help 2>&1 | grep -o -- '--collector.textfile.directory="[^"]*"') ||
	fail "the exporter's --help names no default textfile directory"
textfile=${textfile#*\"}
textfile=${textfile%\"}
sample=$textfile/uptime_ms.prom
metric=system_uptime_seconds
wants=/etc/systemd/system/timers.target.wants/uptime-ms-prometheus.timer
munin_link=/etc/munin/plugins/uptime_ms
monit_link=/etc/monit/conf-enabled/uptime-ms
cron=/etc/cron.d/uptime-ms
collectd_drop_in=/etc/collectd/collectd.conf.d/uptime-ms.conf

# What lies where the package and the set-up put things, to compare at the end.
watched='/etc /var/lib/prometheus /usr/bin /usr/lib/nagios /usr/lib/systemd /usr/libexec
    /usr/share/munin /usr/share/doc /usr/share/man/man1'
snapshot() {
	# shellcheck disable=SC2086 # the list of directories
	find $watched -xdev -printf '%p %y %l\n' |
		LC_ALL=C sort
}
snapshot >"$scratch/before"

stop() {
	kill "$1" 2>/dev/null || return 0
	wait "$1" 2>/dev/null || true
}

# A loopback port that nothing listens on, for the daemons started here.
port=$((20000 + $$ % 20000))
free_port() {
	while curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null ||
	    [ $? -ne 7 ]; do
		port=$((port + 1))
	done
}

# Each consumer with the system's own configuration.  STATE is "set-up" (the
# README's set-up, the package there), "removed" (the configuration kept,
# the programs gone) or "purged".

nrpe_check() {
	state=$1
	free_port
	# The system's file, on a port and with a pid file of this run's.
	printf '%s\n' "include=/etc/nagios/nrpe.cfg" "server_port=$port" \
	    "pid_file=$scratch/nrpe.pid" >"$scratch/nrpe.cfg"
	nrpe -c "$scratch/nrpe.cfg" -f >"$scratch/nrpe.log" 2>&1 &
	pid=$!
	daemons="$daemons $pid"
	tries=100
	until "$check_nrpe" -H 127.0.0.1 -p "$port" >/dev/null 2>&1; do
		kill -0 "$pid" 2>/dev/null || fail "$state: nrpe did not start: $(cat "$scratch/nrpe.log")"
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || fail "$state: nrpe does not answer on port $port"
		sleep 0.1
	done
	status=0
	out=$("$check_nrpe" -H 127.0.0.1 -p "$port" -c check_uptime_ms 2>&1) || status=$?
	stop "$pid"
	case $state in
	set-up)
		case $out in
		*'|'*uptime*) ;;
		*) fail "$state: NRPE's check_uptime_ms gave '$out' ($status)" ;;
		esac
		;;
	removed)
		[ "$status" -ne 0 ] || fail "$state: NRPE's check_uptime_ms passed: $out"
		;;
	purged)
		case $out in
		*"Command 'check_uptime_ms' not defined"*) ;;
		*) fail "$state: NRPE still has check_uptime_ms: '$out' ($status)" ;;
		esac
		;;
	esac
}

zabbix_check() {
	state=$1
	for agent in zabbix_agentd zabbix_agent2; do
		config=/etc/zabbix/$agent.conf
		out=$(timeout 20 "$agent" -c "$config" -t system.uptime.ms 2>&1) ||
			fail "$state: $agent refuses its configuration: $out"
		case $state/$out in
		set-up/*'['[ts]'|'[1-9]*']'*) ;;
		set-up/*) fail "$state: $agent gave no figure: $out" ;;
		*/*'['[ts]'|'[0-9]*) fail "$state: $agent still gives a value: $out" ;;
		esac
	done
}

munin_check() {
	state=$1
	status=0
	out=$(munin-run uptime_ms 2>&1) || status=$?
	case $state/$status/$out in
	set-up/0/'uptime.value '[1-9]*) ;;
	set-up/*) fail "$state: munin-run uptime_ms gave '$out' ($status)" ;;
	*/0/*) fail "$state: munin-run uptime_ms still gives '$out'" ;;
	esac
	dangling=$(find -L /etc/munin/plugins -type l)
	[ -z "$dangling" ] || fail "$state: dangling Munin plugin links: $dangling"
}

collectd_check() {
	state=$1
	# Debian's collectd.conf reads the directory so; collectd-core has none.
	printf '%s\n' 'Interval 10' '<Include "/etc/collectd/collectd.conf.d">' \
	    '	Filter "*.conf"' '</Include>' >"$scratch/collectd.conf"
	out=$(collectd -t -C "$scratch/collectd.conf" 2>&1) || fail "$state: collectd -t: $out"
	case $state in
	purged)
		[ ! -e "$collectd_drop_in" ] || fail "$state: $collectd_drop_in is left"
		;;
	*)
		grep -q '^[[:space:]]*Exec "nobody" "/usr/libexec/uptime-ms/collectd-exec"' \
		    "$collectd_drop_in" || fail "$state: the collectd set-up is gone"
		;;
	esac
}

monit_check() {
	state=$1
	out=$(monit -t 2>&1) || fail "$state: monit -t: $out"
	case $state in
	set-up) [ -f "$monit_link" ] || fail "$state: the Monit set-up is gone" ;;
	*)
		if [ -e "$monit_link" ] || [ -L "$monit_link" ]; then
			fail "$state: $monit_link is left"
		fi
		;;
	esac
}

# The exporter, reading the system's textfile directory, exports uptime-ms's
# sample only while the package is there.
prometheus_check() {
	state=$1
	free_port
	prometheus-node-exporter --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
	    --collector.textfile --collector.textfile.directory="$textfile" >"$scratch/exporter.log" 2>&1 &
	pid=$!
	daemons="$daemons $pid"
	tries=100
	until curl -sf "http://127.0.0.1:$port/metrics" >"$scratch/metrics" 2>/dev/null; do
		kill -0 "$pid" 2>/dev/null || fail "$state: the exporter stopped: $(cat "$scratch/exporter.log")"
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || fail "$state: the exporter does not answer on port $port"
		sleep 0.1
	done
	stop "$pid"
	exported=$(grep -c "^${metric}[ {]" "$scratch/metrics" || true)
	case $state/$exported in
	set-up/1) ;;
	set-up/*) fail "$state: the exporter does not export the sample: $(cat "$scratch/metrics")" ;;
	*/0) ;;
	*) fail "$state: a stale sample is exported: $(grep "^${metric}[ {]" "$scratch/metrics")" ;;
	esac
	case $state in
	set-up)
		[ "$(readlink "$wants")" = /lib/systemd/system/uptime-ms-prometheus.timer ] ||
			[ "$(readlink "$wants")" = /usr/lib/systemd/system/uptime-ms-prometheus.timer ] ||
			fail "$state: the timer is not enabled"
		;;
	*)
		[ ! -e "$sample" ] || fail "$state: $sample is left"
		if [ -e "$wants" ] || [ -L "$wants" ]; then
			fail "$state: the timer's $wants is left"
		fi
		;;
	esac
	if [ "$state" = purged ] && [ -e "$cron" ]; then
		fail "$state: $cron is left"
	fi
	# The cron line, as cron runs it: quiet and successful.
	if [ -f "$cron" ]; then
		line=$(sed -n 's/^\([^#].*\)$/\1/p' "$cron")
		[ -n "$line" ] || fail "$state: $cron has no line turned on"
		# shellcheck disable=SC2086 # the line's fields
		set -f && set -- $line && set +f
		[ "$6" = root ] || fail "$state: $cron runs as $6"
		command=${line#"$1 $2 $3 $4 $5 $6 "}
		status=0
		out=$(env -i HOME=/ LOGNAME=root SHELL=/bin/sh PATH=/usr/bin:/bin /bin/sh -c "$command" 2>&1) ||
			status=$?
		if [ "$status" -ne 0 ] || [ -n "$out" ]; then
			fail "$state: the cron line exits $status: $out"
		fi
		if [ "$state" = removed ] && [ -e "$sample" ]; then
			fail "$state: the cron line wrote $sample"
		fi
	fi
}

consumers() {
	nrpe_check "$1"
	zabbix_check "$1"
	munin_check "$1"
	collectd_check "$1"
	monit_check "$1"
	prometheus_check "$1"
}

apt_get() {
	DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0 "$@" >"$scratch/apt.log" 2>&1 ||
		fail "apt-get $*: $(cat "$scratch/apt.log")"
}

installed=yes
apt_get install --no-install-recommends "$deb"

# The README's set-up, for every consumer; systemctl enables offline where
# systemd is not running, and the first run the timer makes at once is the
# service's command, run by hand.
ln -s /usr/share/munin/plugins/uptime_ms /etc/munin/plugins/
ln -s /etc/monit/conf-available/uptime-ms /etc/monit/conf-enabled/
sed -i 's/^#\([^ ]\)/\1/' "$collectd_drop_in" "$cron"
systemctl enable uptime-ms-prometheus.timer >"$scratch/systemctl.log" 2>&1 ||
	fail "systemctl enable: $(cat "$scratch/systemctl.log")"
execstart=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/uptime-ms-prometheus.service)
# shellcheck disable=SC2086 # systemd splits ExecStart on spaces
$execstart || fail "the service's command failed"
consumers set-up

# A reinstall keeps all of it.
apt_get install --reinstall --no-install-recommends "$deb"
consumers set-up

apt_get remove uptime-ms
consumers removed

apt_get purge uptime-ms
installed=''
consumers purged
! dpkg-query -W -f='${Status}' uptime-ms 2>/dev/null | grep -q 'installed' ||
	fail "dpkg still knows uptime-ms"
left=$(find /etc /var/lib/prometheus /usr /run -xdev -name '*uptime[-_]ms*' 2>/dev/null)
[ -z "$left" ] || fail "the purge left: $left"
links=$(find /etc -xdev -type l -lname '*uptime[-_]ms*')
[ -z "$links" ] || fail "links to what the package had: $links"
snapshot >"$scratch/after"
diff "$scratch/before" "$scratch/after" >"$scratch/diff" ||
	fail "the machine is not as it was (< before, > after): $(cat "$scratch/diff")"

# The .rpm's erase runs the same scripts, with 0 instances left: its
# %postun, against a root of its own holding what the set-up left there.
if [ -n "$rpm_file" ]; then
	root=$scratch/rpm-root
	mkdir -p "$root/etc/munin/plugins" "$root/etc/monit/conf-enabled" "${root}${textfile}" \
	    "$root${wants%/*}"
	ln -s /usr/share/munin/plugins/uptime_ms "$root$munin_link"
	ln -s /etc/monit/conf-available/uptime-ms "$root$monit_link"
	ln -s /usr/lib/systemd/system/uptime-ms-prometheus.timer "$root$wants"
	: >"$root$sample"
	rpm -qp --qf '%{POSTUN}' "$rpm_file" 2>/dev/null >"$scratch/postun"
	# It honours DPKG_ROOT, which points it at that root here.
	DPKG_ROOT=$root sh -e "$scratch/postun" 0 || fail "the .rpm's %postun failed"
	left=$(find "$root" -name '*uptime[-_]ms*')
	[ -z "$left" ] || fail "the .rpm's erase left: $left"
	# A link of that name that still points at a file is the operator's own.
	: >"$root/etc/monit/conf-available-elsewhere"
	ln -s /etc/monit/conf-available-elsewhere "$root$monit_link"
	DPKG_ROOT=$root sh -e "$scratch/postun" 0 || fail "the .rpm's %postun failed"
	[ -L "$root$monit_link" ] || fail "the .rpm's erase removed a link that points at a file"
fi
echo "purge_test.sh: every consumer starts after the purge, and nothing is left"
