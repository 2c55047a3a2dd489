#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# What a removal and an uninstall leave behind, as root on a Debian machine
# with the consumers installed and no systemd as init (CI runs it; it changes
# the system while it runs):
#   purge_test.sh DEB [RPM]
# installs DEB with apt, sets up every consumer as the README says, reinstalls
# it, removes it, installs it again and purges it, checking after each step
# what every consumer does with the system's configuration.  collectd, Monit
# and munin-node run meanwhile as daemons, as the package's scripts find
# them: after the removal, for two of their cycles, none of them logs an
# error or answers "Bad exit", and after the install every one has the
# figure again, with no step of the operator's.  After the purge nothing of
# the package's or of that set-up is left.  With RPM, the .rpm's erase
# scriptlets run against a root of their own.
#   purge_test.sh --uninstall SOURCE_DIR
# runs the README's build, package, install and uninstall commands, as
# pasted, in both orders, into /usr/local, and checks that /usr/local is
# then as it was; and unpacks the .tar.gz as the README says, below a
# scratch root, where every path its scripts name must be.
# The machine is left as it was found; the package must not be installed.
set -eu
# shellcheck source=lib.sh source-path=SCRIPTDIR
. "$(dirname "$0")/lib.sh"
# Here a missing consumer is a failure, not a skip.
UPTIME_MS_REQUIRE_TOOLS=ON
scratch=$temporary
[ "$(id -u)" -eq 0 ] || fail "run as root: it changes the system"

# The README's line that starts with $1, as pasted; each is run from the
# source directory.
readme_line() {
	line=$(grep -m 1 -e "^$1" "$source/README.md") || fail "the README has no line starting with '$1'"
	echo "$line"
}

# What lies below /usr/local, to compare after each order.
listing() {
	find /usr/local -xdev -printf '%p %y %l\n' | LC_ALL=C sort
}

# Whatever a failed order left installed: the files it listed, and the
# directories that were not there before, once empty.
uninstall_leftovers() {
	[ ! -f "$source/build/release/install_manifest.txt" ] ||
		xargs rm -f <"$source/build/release/install_manifest.txt" 2>/dev/null
	listing | LC_ALL=C comm -13 "$scratch/before" - | sed -n 's/ d $//p' | LC_ALL=C sort -r |
		while read -r directory; do
			rmdir "$directory" 2>/dev/null || :
		done
}

# The README's commands, pasted in ORDER: package-install or
# install-package.
check_uninstall_order() {
	order=$1
	if [ "$order" = package-install ]; then
		(cd "$source" && sh -c "$package") >"$scratch/cpack.log" 2>&1 || fail "cpack: $(cat "$scratch/cpack.log")"
	fi
	(cd "$source" && sh -c "$install") >"$scratch/install.log" 2>&1 ||
		fail "$install: $(cat "$scratch/install.log")"
	[ -x /usr/local/bin/uptime-ms ] || fail "$order: the install put no /usr/local/bin/uptime-ms"
	if [ "$order" = install-package ]; then
		(cd "$source" && sh -c "$package") >"$scratch/cpack.log" 2>&1 || fail "cpack: $(cat "$scratch/cpack.log")"
	fi
	(cd "$source" && sh -c "$uninstall") >"$scratch/uninstall.log" 2>&1 ||
		fail "$order: $uninstall: $(cat "$scratch/uninstall.log")"
	listing >"$scratch/after"
	diff "$scratch/before" "$scratch/after" >"$scratch/diff" ||
		fail "$order: /usr/local is not as it was (< before, > after): $(cat "$scratch/diff")"
}

# The .tar.gz, unpacked as the README says below a scratch root: every
# absolute path its files name is there.
check_archive() {
	unpack=$(readme_line 'tar -xzf ')
	root=$scratch/archive-root
	mkdir -p "$root/usr/local"
	archive=$(cd "$source" && ls build/release/uptime-ms-*.tar.gz)
	# The README's line, with the scratch root in front of /usr/local.
	(cd "$source" && sh -c "$(printf '%s\n' "$unpack" | sed "s| /usr/local| $root/usr/local|")") ||
		fail "$unpack: failed"
	# The lines an operator turns on (uncommented, as for the set-up) of the
	# scripts and drop-ins: the pages and the licence name no file to use.
	named=$(find "$root" -type f ! -path '*/bin/*' ! -path '*/share/man/*' ! -path '*/share/doc/*' \
	    -exec sed -e 's/^#\([^ ]\)/\1/' -e '/^[[:space:]]*#/d' {} + |
		grep -o '/usr/local/[A-Za-z0-9_./-]*[A-Za-z0-9_]' | LC_ALL=C sort -u)
	[ -n "$named" ] || fail "$archive: its files name nothing under /usr/local"
	for path in $named; do
		[ -e "$root$path" ] || fail "$archive, unpacked as the README says: its files name $path, which is not there"
	done
}

if [ "${1-}" = --uninstall ]; then
	case $#:${2-} in 2:?*) ;; *) fail "usage: $0 --uninstall SOURCE_DIR" ;; esac
	source=$(realpath "$2")
	[ ! -e /usr/local/bin/uptime-ms ] || fail "/usr/local/bin/uptime-ms is there already: this check installs into /usr/local"
	build=$(readme_line 'cmake --preset release')
	package=$(readme_line '(cd build/release && cpack')
	install=$(readme_line 'cmake --install build/release')
	uninstall=$(readme_line 'xargs rm ')
	(cd "$source" && sh -c "$build") >"$scratch/build.log" 2>&1 || fail "$build: $(cat "$scratch/build.log")"
	listing >"$scratch/before"
	at_exit uninstall_leftovers
	for order in package-install install-package; do
		check_uninstall_order "$order"
	done
	check_archive
	echo "purge_test.sh: both orders of the README's commands leave /usr/local as it was, and the archive unpacks where its scripts look"
	exit 0
fi

case $# in
1 | 2) [ -n "$1" ] ;;
*) false ;;
esac || fail "usage: $0 DEB [RPM] (or --uninstall SOURCE_DIR)"
deb=$(realpath "$1")
rpm_file=${2:+$(realpath "$2")}
for tool in "apt-get apt" "dpkg dpkg" "nrpe nagios-nrpe-server" "zabbix_agentd zabbix-agent" \
    "zabbix_agent2 zabbix-agent2" "munin-run munin-node" "collectd collectd-core" "monit monit" \
    "prometheus-node-exporter prometheus-node-exporter" "curl curl" "systemctl systemd" \
    "/usr/lib/nagios/plugins/check_nrpe nagios-nrpe-plugin" "invoke-rc.d init-system-helpers" \
    "deb-systemd-helper init-system-helpers" "perl perl-base" "icinga2 icinga2-bin" \
    "snmpd snmpd" "snmpget snmp"; do
	# shellcheck disable=SC2086 # the program and its package
	need $tool
done
check_nrpe=/usr/lib/nagios/plugins/check_nrpe
! dpkg-query -W -f='${Status}' uptime-ms 2>/dev/null | grep -q 'ok installed' ||
	fail "uptime-ms is installed already: this check installs and purges it"
# Its daemons stand for the system's services, where the package's scripts
# find them: by the pid files of the init scripts that invoke-rc.d runs.
[ ! -d /run/systemd/system ] ||
	fail "systemd is the init here: run this where the init scripts run the services (a container, as CI does)"
for service in monit munin-node; do
	! service "$service" status >/dev/null 2>&1 ||
		fail "$service runs already: this check runs its own, where the system's would"
done

# Where the system's exporter reads, by default: where the package's timer
# and cron line must write, and whence its removal takes the sample.
textfile=$(prometheus-node-exporter --help 2>&1 | grep -o -- '--collector.textfile.directory="[^"]*"') ||
	fail "the exporter's --help names no default textfile directory"
textfile=${textfile#*\"}
textfile=${textfile%\"}
# The writer's file there and its metric, as the tree states them.
prometheus() {
	sed -n "s/^set(UPTIME_MS_PROMETHEUS_$1 \([^ )]*\))\$/\1/p" \
	    "$(dirname "$0")/../integrations/prometheus.cmake"
}
file=$(prometheus FILE) metric=$(prometheus METRIC)
{ [ -n "$file" ] && [ -n "$metric" ]; } || fail "integrations/prometheus.cmake names no file or metric"
sample=$textfile/$file
wants=/etc/systemd/system/timers.target.wants/uptime-ms-prometheus.timer
# The consumer table's rows (integrations/consumers.cmake) of the build that
# made the packages, the .deb's and the .rpm's, as that build wrote them.
rows=$(dirname "$deb")/../../../integrations/consumers.txt
fedora_rows=${rows%.txt}-fedora.txt
for listed in "$rows" "$fedora_rows"; do
	[ -f "$listed" ] || fail "no $listed beside the packages' build"
done
# at ROWS GLUE FIELD: the field (2, the file; 5, the operator's link) of
# GLUE's row, as a /usr install has it.
at() {
	awk -v glue="$2" -v field="$3" '$1 == glue { print $field; exit }' "$1" |
		sed -e 's|^etc/|/etc/|' -e 's|^\([^/-]\)|/usr/\1|'
}
# links ROWS: each link the operator makes, and the file it points at.
links() {
	awk '$5 != "-" { print $5, $2 }' "$1" | sed -e 's|^etc/|/etc/|' -e 's| etc/| /etc/|' -e 's| \([^/]\)| /usr/\1|'
}
monit_link=$(at "$rows" monitrc 5)
icinga2_link=$(at "$rows" icinga2.conf 5)
nagios_command=$(at "$rows" nagios-command.cfg 2)
cron=$(at "$rows" prometheus-textfile.crontab 2)
collectd_drop_in=$(at "$rows" collectd.conf 2)
snmpd_drop_in=$(at "$rows" snmpd.conf 2)
policy=/usr/sbin/policy-rc.d

# What lies where the package and the set-up put things, to compare at the end.
watched='/etc /var/lib/prometheus /var/lib/systemd /usr/bin /usr/lib/nagios /usr/lib/systemd
    /usr/libexec /usr/share/munin /usr/share/doc /usr/share/man/man1'
snapshot() {
	# shellcheck disable=SC2086 # the list of directories
	find $watched -xdev -printf '%p %y %l\n' |
		LC_ALL=C sort
}
snapshot >"$scratch/before"

# Whatever a failure left, even where the package's scripts left it.
purge_leftovers() {
	DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq uptime-ms >/dev/null 2>&1 || :
	links "$rows" | while read -r link _; do rm -f "$link"; done
	rm -f "$wants" "$sample"
	rm -rf /var/lib/uptime-ms
}
at_exit purge_leftovers

# Each consumer with the system's own configuration.  STATE is "set-up" (the
# README's set-up, the package there), "removed" (the configuration kept,
# the programs gone) or "purged".

nrpe_check() {
	state=$1
	port=$(free_port)
	# The system's file, on a port and with a pid file of this run's.
	printf '%s\n' "include=/etc/nagios/nrpe.cfg" "server_port=$port" \
	    "pid_file=$scratch/nrpe.pid" >"$scratch/nrpe.cfg"
	start_daemon "$scratch/nrpe.log" nrpe -c "$scratch/nrpe.cfg" -f
	await_port "$daemon" "$scratch/nrpe.log" "$port"
	status=0
	out=$("$check_nrpe" -H 127.0.0.1 -p "$port" -c check_uptime_ms 2>&1) || status=$?
	stop_daemon "$daemon"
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
	    '	Filter "*.conf"' '</Include>' >"$scratch/collectd-t.conf"
	out=$(collectd -t -C "$scratch/collectd-t.conf" 2>&1) || fail "$state: collectd -t: $out"
	case $state in
	purged)
		[ ! -e "$collectd_drop_in" ] || fail "$state: $collectd_drop_in is left"
		;;
	*)
		grep -q '^[[:space:]]*Exec "nobody" .*/usr/libexec/uptime-ms/collectd-exec' \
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

# snmpd with the system's snmpd.conf, as Debian's reads it, with its drop-ins
# and its public community, but on a port of this run's, without the
# system's addresses and AgentX, and its state this run's: the figure, and
# nsExtendResult 0, while the set-up is there; no value (an empty line and
# 1) after the removal, with no error logged; no row after the purge.
snmpd_check() {
	state=$1
	port=$(free_port)
	grep -v -i -e '^[[:space:]]*agentaddress' -e '^[[:space:]]*master' /etc/snmp/snmpd.conf \
	    >"$scratch/snmpd.conf"
	SNMPCONFPATH=$scratch SNMP_PERSISTENT_DIR=$scratch/snmp MIBS=''
	export SNMPCONFPATH SNMP_PERSISTENT_DIR MIBS
	start_daemon "$scratch/snmpd.log" snmpd -f -Lo -C -c "$scratch/snmpd.conf" -I -smux \
	    -p "$scratch/snmpd.pid" "tcp:127.0.0.1:$port"
	await_port "$daemon" "$scratch/snmpd.log" "$port"
	row=9.117.112.116.105.109.101.45.109.115
	out=$(snmpget -v2c -c public -Oqv "tcp:127.0.0.1:$port" "1.3.6.1.4.1.8072.1.3.2.3.1.1.$row" \
	    "1.3.6.1.4.1.8072.1.3.2.3.1.4.$row" 2>&1) || fail "$state: snmpget: $out"
	stop_daemon "$daemon"
	case $state/$out in
	set-up/'"'[1-9]*'"
0') ;;
	removed/'""
1') ;;
	purged/'No Such '*) ;;
	*) fail "$state: snmpd gives '$out' for the extend" ;;
	esac
	errors=$(grep -i -e error -e fail -e warning "$scratch/snmpd.log" || :)
	[ -z "$errors" ] || fail "$state: snmpd logged: $errors"
	[ "$state" != purged ] || [ ! -e "$snmpd_drop_in" ] || fail "$state: $snmpd_drop_in is left"
}

# Icinga 2 with the system's configuration and a service of this run's
# that names the command, as the operator's would: it validates, without a
# warning, and has the command, while the set-up is there and after the
# removal too, which keeps the link; after the purge, without that service,
# it validates and has no such command, and no link is left.  Its runtime
# directories are this run's.
icinga2_check() {
	state=$1
	dir=$scratch/icinga2
	rm -rf "$dir"
	mkdir -p "$dir/cache" "$dir/data" "$dir/log" "$dir/spool" "$dir/run" "$dir/state"
	echo 'include "/etc/icinga2/icinga2.conf"' >"$dir/icinga2.conf"
	[ "$state" = purged ] || printf '%s\n' 'object Service "uptime" {' '	host_name = NodeName' \
	    '	check_command = "uptime_ms"' '}' >>"$dir/icinga2.conf"
	set -- -DRunAsUser=root -DRunAsGroup=root -DDataDir="$dir/data" -DLogDir="$dir/log" \
	    -DCacheDir="$dir/cache" -DSpoolDir="$dir/spool" -DInitRunDir="$dir/run" -DStateDir="$dir/state"
	expect 0 save:"$dir/validated" ignore icinga2 daemon -C -c "$dir/icinga2.conf" "$@"
	! grep -e ' warning/' -e ' critical/' "$dir/validated" ||
		fail "$state: icinga2 daemon -C warns: $(cat "$dir/validated")"
	case $state in
	purged)
		expect 0 empty ignore icinga2 object list --type CheckCommand --name uptime_ms "$@"
		if [ -e "$icinga2_link" ] || [ -L "$icinga2_link" ]; then
			fail "$state: $icinga2_link is left"
		fi
		;;
	*) expect 0 "match:Object 'uptime_ms' of type 'CheckCommand':*" ignore \
	    icinga2 object list --type CheckCommand --name uptime_ms "$@" ;;
	esac
}

# Nagios Core's command definition is a configuration file: kept by a
# removal, as the operator may have edited it, gone with the purge.
nagios_check() {
	state=$1
	case $state in
	purged) [ ! -e "$nagios_command" ] || fail "$state: $nagios_command is left" ;;
	*)
		grep -q '^[[:space:]]*command_name[[:space:]]*check_uptime_ms$' "$nagios_command" ||
			fail "$state: $nagios_command defines no check_uptime_ms"
		;;
	esac
}

# The exporter, reading the system's textfile directory, exports uptime-ms's
# sample only while the package is there.
prometheus_check() {
	state=$1
	port=$(free_port)
	start_daemon "$scratch/exporter.log" prometheus-node-exporter --web.listen-address="127.0.0.1:$port" \
	    --collector.disable-defaults --collector.textfile --collector.textfile.directory="$textfile"
	await_port "$daemon" "$scratch/exporter.log" "$port"
	curl -sf "http://127.0.0.1:$port/metrics" >"$scratch/metrics" || fail "$state: the exporter does not answer"
	stop_daemon "$daemon"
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
		enabled=$(systemctl is-enabled uptime-ms-prometheus.timer 2>&1) || :
		[ "$enabled" = enabled ] || fail "$state: the timer is $enabled, not enabled"
		;;
	removed)
		[ ! -e "$sample" ] || fail "$state: $sample is left"
		# Masked until the package is back, its enabled state kept.
		[ "$(readlink "/etc/systemd/system/uptime-ms-prometheus.timer")" = /dev/null ] ||
			fail "$state: the timer is not masked"
		[ -L "$wants" ] || fail "$state: the timer's $wants is gone, and its enabled state with it"
		;;
	purged)
		[ ! -e "$sample" ] || fail "$state: $sample is left"
		if [ -e "$wants" ] || [ -L "$wants" ]; then
			fail "$state: the timer's $wants is left"
		fi
		[ ! -e "$cron" ] || fail "$state: $cron is left"
		;;
	esac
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
	icinga2_check "$1"
	nagios_check "$1"
	snmpd_check "$1"
	prometheus_check "$1"
}

# The daemons that run through the removal and the install: collectd and
# Monit of this run's, each second, with the system's drop-ins, Monit where
# its init script signals it; munin-node as the system has it.  Each counts
# its cycles: collectd stores the load, Monit runs a script that counts.
start_daemons() {
	mkdir -p "$scratch/collectd"
	# The exec plugin's child, as nobody, logs there too.
	: >"$scratch/collectd/collectd.log"
	chmod 666 "$scratch/collectd/collectd.log"
	cat >"$scratch/collectd.conf" <<EOF
Hostname "purge-test"
FQDNLookup false
BaseDir "$scratch/collectd"
PIDFile "$scratch/collectd/collectd.pid"
Interval 1
LoadPlugin logfile
<Plugin logfile>
	LogLevel info
	File "$scratch/collectd/collectd.log"
</Plugin>
LoadPlugin csv
<Plugin csv>
	DataDir "$scratch/collectd/csv"
</Plugin>
LoadPlugin load
<Include "/etc/collectd/collectd.conf.d">
	Filter "*.conf"
</Include>
EOF
	start_daemon "$scratch/collectd.out" collectd -C "$scratch/collectd.conf" -f
	collectd=$daemon

	printf '#!/bin/sh\necho >>%s\n' "$scratch/monit.cycles" >"$scratch/cycle"
	chmod 755 "$scratch/cycle"
	cat >"$scratch/monitrc" <<EOF
set daemon 1
set log $scratch/monit.log
set pidfile /run/monit.pid
set idfile $scratch/monit.id
set statefile $scratch/monit.state
set httpd unixsocket $scratch/monit.sock
	allow localhost
check program purge-test-cycles with path "$scratch/cycle"
	if status != 0 then alert
include /etc/monit/conf.d/*
include /etc/monit/conf-enabled/*
EOF
	chmod 600 "$scratch/monitrc"
	: >"$scratch/monit.log"
	start_daemon "$scratch/monit.out" monit -c "$scratch/monitrc" -I
	monit=$daemon

	service munin-node start >"$scratch/munin-node.out" 2>&1 ||
		fail "munin-node does not start: $(cat "$scratch/munin-node.out")"
	at_exit stop_munin_node
	munin_port=$(sed -n 's/^port[[:space:]]*\([0-9]*\)$/\1/p' /etc/munin/munin-node.conf)
	munin_port=${munin_port:-4949}
}

stop_munin_node() {
	service munin-node stop >/dev/null 2>&1
}

# What munin-node answers to COMMAND.
munin_node() {
	perl -MIO::Socket::INET -e '
		my $node = IO::Socket::INET->new(PeerAddr => "127.0.0.1", PeerPort => $ARGV[0])
		    or die "munin-node does not answer on port $ARGV[0]: $!\n";
		<$node>;
		print $node "$ARGV[1]\n";
		while (my $line = <$node>) {
			last if $line eq ".\n";
			print $line;
			last if $ARGV[1] eq "list";
		}
		print $node "quit\n";' "$munin_port" "$1"
}

cycles() {
	case $1 in
	collectd) cat "$scratch/collectd/csv/purge-test/load/load-"* 2>/dev/null | grep -c '^[0-9]' || : ;;
	monit) grep -c '' "$scratch/monit.cycles" 2>/dev/null || : ;;
	esac
}

# At least two cycles of $1's since $2 of them.
two_cycles_since() {
	[ "$(cycles "$1")" -ge $(($2 + 2)) ]
}

# The daemons' errors, logged after line $2 of log $1; but for Monit's
# answer to this script's own question, while it has not reloaded yet.
errors_since() {
	tail -n "+$(($2 + 1))" "$1" | grep -i -e error -e fail |
		grep -v -e "HttpRequest: error -- client \[\]: HTTP/1.0 400 Service 'uptime-ms' not found" \
		    -e "error *: Service 'uptime-ms' not found\$" || :
}

collectd_values() {
	cat "$scratch/collectd/csv/purge-test/uptime_ms/gauge-uptime-"* 2>/dev/null |
		grep -c '^[0-9.]*,[1-9]' || :
}

# More uptime values than $1 stored.
collectd_has_value() {
	running "$collectd" "$scratch/collectd/collectd.log"
	[ "$(collectd_values)" -gt "$1" ]
}

monit_watches() {
	running "$monit" "$scratch/monit.log"
	monit -c "$scratch/monitrc" status uptime-ms >"$scratch/monit.status" 2>&1 &&
		grep -q '^  last exit value  *0$' "$scratch/monit.status"
}

munin_node_fetches() {
	case $(munin_node 'fetch uptime_ms') in
	'uptime.value '[1-9]*) return 0 ;;
	esac
	return 1
}

# STATE: every daemon has the figure (set-up), or none has it and none
# complains for two of its cycles (removed).
daemons_check() {
	state=$1
	collectd_log=$scratch/collectd/collectd.log
	case $state in
	set-up)
		poll "$state: collectd stores a new uptime" collectd_has_value "$collectd_mark"
		poll "$state: Monit watches uptime-ms and it exits 0" monit_watches
		poll "$state: munin-node fetches the uptime" munin_node_fetches
		list=$(munin_node list)
		case " $list " in *' uptime_ms '*) ;; *) fail "$state: munin-node does not list uptime_ms: $list" ;; esac
		;;
	removed)
		poll "$state: two of collectd's cycles" two_cycles_since collectd "$collectd_cycles"
		poll "$state: two of Monit's cycles" two_cycles_since monit "$monit_cycles"
		answer=$(munin_node 'fetch uptime_ms')
		case $answer in
		*'Bad exit'* | *'uptime.value'*) fail "$state: munin-node answers '$answer' for uptime_ms" ;;
		esac
		list=$(munin_node list)
		case " $list " in *' uptime_ms '*) fail "$state: munin-node still lists uptime_ms: $list" ;; esac
		;;
	esac
	errors=$(errors_since "$collectd_log" "$collectd_lines")
	[ -z "$errors" ] || fail "$state: collectd logged: $errors"
	errors=$(errors_since "$scratch/monit.log" "$monit_lines")
	[ -z "$errors" ] || fail "$state: Monit logged: $errors"
}

# Where each daemon is before a step, to look at what it did since.
mark_daemons() {
	collectd_lines=$(grep -c '' "$scratch/collectd/collectd.log" || :)
	monit_lines=$(grep -c '' "$scratch/monit.log")
	collectd_cycles=$(cycles collectd)
	monit_cycles=$(cycles monit)
	collectd_mark=$(collectd_values)
}

apt_get() {
	DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o Dpkg::Use-Pty=0 "$@" >"$scratch/apt.log" 2>&1 ||
		fail "apt-get $*: $(cat "$scratch/apt.log")"
}

# What the package's scripts said in the last apt-get, as the operator
# reads it: exactly the lines given, none if none are.
told() {
	grep '^uptime-ms: ' "$scratch/apt.log" >"$scratch/told" || :
	: >"$scratch/told.expected"
	[ $# -eq 0 ] || printf '%s\n' "$@" >"$scratch/told.expected"
	cmp -s "$scratch/told.expected" "$scratch/told" ||
		fail "the package's scripts said '$(cat "$scratch/told")', not '$(cat "$scratch/told.expected")': $(cat "$scratch/apt.log")"
}

# The package's scripts tell the daemons through invoke-rc.d, which asks the
# local policy first: here it lets them tell Monit's and munin-node's init
# scripts, as a machine that runs its services does.
if [ -e "$policy" ]; then
	cp -p "$policy" "$scratch/policy-rc.d"
fi
restore_policy() {
	if [ -e "$scratch/policy-rc.d" ]; then
		cp -p "$scratch/policy-rc.d" "$policy"
	else
		rm -f "$policy"
	fi
}
at_exit restore_policy
# policy [SERVICE...]: purge_test.sh's, for as long as it runs:
# invoke-rc.d may act on those services only.
policy() {
	cat >"$policy" <<EOF
#!/bin/sh
while [ \$# -gt 0 ]; do
	case \$1 in --*) shift ;; *) break ;; esac
done
case " $* " in *" \$1 "*) exit 0 ;; esac
exit 101
EOF
	chmod 755 "$policy"
}
policy monit munin-node

# The first run the timer makes when it starts, which systemd is not here
# to make: the service's command, run by hand.
first_sample() {
	execstart=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/uptime-ms-prometheus.service)
	# shellcheck disable=SC2086 # systemd splits ExecStart on spaces
	$execstart || fail "the service's command failed"
}

apt_get install --no-install-recommends "$deb"

# The README's set-up, for every consumer; systemctl enables offline where
# systemd is not running.
links "$rows" >"$scratch/links"
while read -r link file; do
	ln -s "$file" "$link"
done <"$scratch/links"
sed -i 's/^#\([^ ]\)/\1/' "$collectd_drop_in" "$cron"
systemctl enable uptime-ms-prometheus.timer >"$scratch/systemctl.log" 2>&1 ||
	fail "systemctl enable: $(cat "$scratch/systemctl.log")"
first_sample
start_daemons
mark_daemons
consumers set-up
daemons_check set-up

# A reinstall keeps all of it.
mark_daemons
apt_get install --reinstall --no-install-recommends "$deb"
consumers set-up
daemons_check set-up

mark_daemons
apt_get remove uptime-ms
told
consumers removed
daemons_check removed

# An install turns on again what was on, with no step of the operator's.
mark_daemons
apt_get install --no-install-recommends "$deb"
first_sample
consumers set-up
daemons_check set-up

stop_daemon "$collectd"
stop_daemon "$monit"
stop_munin_node

# Where the local policy lets invoke-rc.d tell no daemon, as in containers
# and chroots, a removal and an install each say which to tell, a line
# each, and do the rest as before.
untold='uptime-ms: invoke-rc.d could not restart munin-node: if it runs, restart it (service munin-node restart)
uptime-ms: invoke-rc.d could not reload monit: if it runs, reload it (service monit reload)'
policy
apt_get remove uptime-ms
told "$untold"
consumers removed
apt_get install --no-install-recommends "$deb"
told "$untold"
first_sample
consumers set-up
policy monit munin-node

apt_get purge uptime-ms
consumers purged
! dpkg-query -W -f='${Status}' uptime-ms 2>/dev/null | grep -q 'installed' ||
	fail "dpkg still knows uptime-ms"
left=$(find /etc /var/lib /usr /run -xdev -name '*uptime[-_]ms*' 2>/dev/null)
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
	mkdir -p "${root}${textfile}" "$root${wants%/*}"
	links "$fedora_rows" >"$scratch/rpm-links"
	while read -r link file; do
		mkdir -p "$root${link%/*}"
		ln -s "$file" "$root$link"
	done <"$scratch/rpm-links"
	read -r rpm_link _ <"$scratch/rpm-links" || fail "the .rpm's rows have no link"
	ln -s /usr/lib/systemd/system/uptime-ms-prometheus.timer "$root$wants"
	: >"$root$sample"
	rpm -qp --qf '%{POSTUN}' "$rpm_file" 2>/dev/null >"$scratch/postun"
	# It honours DPKG_ROOT, which points it at that root here.
	DPKG_ROOT=$root sh -e "$scratch/postun" 0 || fail "the .rpm's %postun failed"
	left=$(find "$root" -name '*uptime[-_]ms*')
	[ -z "$left" ] || fail "the .rpm's erase left: $left"
	# A link of that name that still points at a file is the operator's own.
	: >"$root/etc/elsewhere"
	ln -s /etc/elsewhere "$root$rpm_link"
	DPKG_ROOT=$root sh -e "$scratch/postun" 0 || fail "the .rpm's %postun failed"
	[ -L "$root$rpm_link" ] || fail "the .rpm's erase removed a link that points at a file"
fi
echo "purge_test.sh: a removal is quiet and an install undoes it; after the purge every consumer starts, and nothing is left"
