#!/bin/sh
# Where each integration installs, with what mode, and what path it names:
# the prefix, never DESTDIR, whatever the umask; in the packages (those the
# shipped packages fixture unpacked), the packaging prefix.  A prefix it
# cannot name is refused before anything is installed.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"

unnamable="$temporary/a prefix"
expect 1 ignore save:refused.log \
    "$UPTIME_MS_CMAKE" --install "$UPTIME_MS_BUILD_DIR" --config "$UPTIME_MS_CONFIG" --prefix "$unnamable"
# CMake wraps its messages at spaces.
tr -d ' \n' <refused.log | grep -qF "$(printf %s "$unnamable" | tr -d ' ')" ||
	fail "the refusal does not name the prefix: $(cat refused.log)"
[ ! -e "$unnamable" ] || fail "refused '$unnamable' only after installing: $(find "$unnamable")"

prefix=/opt/uptime-ms-integration-test
program=$prefix/$UPTIME_MS_BINDIR/uptime-ms
helpers=$UPTIME_MS_LIBEXECDIR/uptime-ms
etc=$UPTIME_MS_SYSCONFDIR
(umask 077 && DESTDIR=$UPTIME_MS_CASE_DIR/stage install_into "$prefix")

# Each file, its mode, and the installed path it names.
#   file                                                 mode  names
# shellcheck disable=SC2153 # each directory is given by the case
rows="\
$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms             755   $program
$UPTIME_MS_MUNIN_PLUGIN_DIR/uptime_ms                    755   $program
$helpers/prometheus-textfile                             755   $program
$helpers/collectd-exec                                   755   $program
$helpers/bounded                                         755   $program
$etc/$UPTIME_MS_CRON_DIR/uptime-ms                       644   $prefix/$helpers/prometheus-textfile
$etc/$UPTIME_MS_COLLECTD_DIR/uptime-ms.conf              644   $prefix/$helpers/collectd-exec
$etc/$UPTIME_MS_ZABBIX_AGENTD_DIR/uptime-ms.conf         644   $prefix/$helpers/bounded
$etc/$UPTIME_MS_MONIT_DIR/uptime-ms                      644   $prefix/$etc/$UPTIME_MS_MONIT_DIR/uptime-ms
$etc/$UPTIME_MS_SNMPD_DIR/uptime-ms.conf                 644   $prefix/$helpers/bounded
$etc/$UPTIME_MS_NRPE_DIR/uptime-ms.cfg                   644   $prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
$etc/$UPTIME_MS_NAGIOS_COMMAND_DIR/uptime-ms.cfg         644   $prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms
$etc/$UPTIME_MS_ICINGA2_DIR/uptime-ms.conf               644   $prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms"
# Agent 2's file, where the system has a directory for it.
if [ -n "$UPTIME_MS_ZABBIX_AGENT2_DIR" ]; then
	rows="$rows
$etc/$UPTIME_MS_ZABBIX_AGENT2_DIR/uptime-ms.conf         644   $prefix/$helpers/bounded"
fi
# The systemd units install where systemd is: on Linux.
if [ "$(uname -s)" = Linux ]; then
	rows="$rows
$UPTIME_MS_SYSTEMD_UNIT_DIR/uptime-ms-prometheus.service 644   $prefix/$helpers/prometheus-textfile
$UPTIME_MS_SYSTEMD_UNIT_DIR/uptime-ms-prometheus.timer   644   -"
fi

# GNU's stat, else BSD's.
mode_of() {
	stat -c %a "$1" 2>/dev/null || stat -f %Lp "$1"
}
# Where a file of a row is, below the prefix $1: the configuration of a /usr
# install is in /etc, and an absolute configuration directory (dh's /etc)
# is where it says.
placed() {
	case $1/$2 in
	*//*) echo "$2" ;;
	"/usr/$etc"/*) echo "/$2" ;;
	*) echo "$1/$2" ;;
	esac
}
# The files of the rows, in the tree $1 holding the prefix $2, name their
# paths with the prefix $3, and nothing of the directory they were installed
# or packed in.
names() {
	while read -r file _ path; do
		at=$1$(placed "$2" "$file")
		named=$(placed "$3" "${path#"$prefix/"}")
		[ -f "$at" ] || fail "no $at"
		[ "$path" = - ] || grep -qF "$named" "$at" || fail "$at does not name $named: $(cat "$at")"
		! grep -qF "$UPTIME_MS_CASE_DIR" "$at" || fail "$at names $UPTIME_MS_CASE_DIR"
	done <<EOF_ROWS
$rows
EOF_ROWS
}

names "$UPTIME_MS_CASE_DIR/stage" "$prefix" "$prefix"
while read -r file mode _; do
	installed=$UPTIME_MS_CASE_DIR/stage$(placed "$prefix" "$file")
	got=$(mode_of "$installed")
	[ "$got" = "$mode" ] || fail "$file has mode $got, not $mode"
	# Those the program's own files share, such as share/, are not these files'.
	dir=${installed%/*}
	until [ "${dir%/*}" = "$UPTIME_MS_CASE_DIR/stage$prefix" ] || [ "$dir" = "$UPTIME_MS_CASE_DIR/stage" ]; do
		[ "$(mode_of "$dir")" = 755 ] || fail "${dir#"$UPTIME_MS_CASE_DIR/stage"} has mode $(mode_of "$dir")"
		dir=${dir%/*}
	done
	if [ "$mode" = 755 ]; then
		read -r first <"$installed"
		[ "$first" = '#!/bin/sh' ] || fail "$file starts with $first"
	fi
done <<EOF_ROWS
$rows
EOF_ROWS

# The .deb names /usr; the .tar.gz, unpacked anywhere, the configured prefix.
given UPTIME_MS_UNPACKED
[ ! -f "$UPTIME_MS_UNPACKED.skipped" ] || skip "no packages were made: $(cat "$UPTIME_MS_UNPACKED.skipped")"
[ -d "$UPTIME_MS_UNPACKED/deb" ] || skip "no packages were made (see package.shipped.made)"
names "$UPTIME_MS_UNPACKED/deb" /usr /usr
names "$UPTIME_MS_UNPACKED/tgz" "" "$UPTIME_MS_CONFIGURED_PREFIX"
