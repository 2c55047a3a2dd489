#!/bin/sh
# Where each integration installs, with what mode, and what path it names:
# the prefix, never DESTDIR, whatever the umask; in the packages (those the
# shipped packages fixture unpacked), the packaging prefix.  A prefix it
# cannot name is refused before anything is installed.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"

unnamable="$temporary/a prefix"
if "$UPTIME_MS_CMAKE" --install "$UPTIME_MS_BUILD_DIR" --config "$UPTIME_MS_CONFIG" \
    --prefix "$unnamable" >refused.log 2>&1; then
	fail "installed into '$unnamable'"
fi
# CMake wraps its messages at spaces.
tr -d ' \n' <refused.log | grep -qF "$(printf %s "$unnamable" | tr -d ' ')" ||
	fail "the refusal does not name the prefix: $(cat refused.log)"
[ ! -e "$unnamable" ] || fail "refused '$unnamable' only after installing: $(find "$unnamable")"

prefix=/opt/uptime-ms-integration-test
program=$prefix/$UPTIME_MS_BINDIR/uptime-ms
helpers=$UPTIME_MS_LIBEXECDIR/uptime-ms
examples=$UPTIME_MS_DATADIR/uptime-ms
(umask 077 && DESTDIR=$UPTIME_MS_CASE_DIR/stage install_into "$prefix")

# Each file, its mode, and the installed path it names.
#   file                                                 mode  names
rows="\
$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms             755   $program
$UPTIME_MS_MUNIN_PLUGIN_DIR/uptime_ms                    755   $program
$helpers/prometheus-textfile                             755   $program
$helpers/collectd-exec                                   755   $program
$examples/prometheus-textfile.crontab                    644   $prefix/$helpers/prometheus-textfile
$examples/collectd.conf                                  644   $prefix/$helpers/collectd-exec
$examples/zabbix-agent.conf                              644   $program
$examples/monitrc                                        644   $program
$examples/nrpe.cfg                                       644   $prefix/$UPTIME_MS_NAGIOS_PLUGIN_DIR/check_uptime_ms"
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
# The files of the rows under $1 name their paths with the prefix $2, and
# nothing of the directory they were installed or packed in.
names() {
	while read -r file _ path; do
		[ -f "$1/$file" ] || fail "no $1/$file"
		[ "$path" = - ] || grep -qF "$2${path#"$prefix"}" "$1/$file" ||
			fail "$1/$file does not name $2${path#"$prefix"}: $(cat "$1/$file")"
		! grep -qF "$UPTIME_MS_CASE_DIR" "$1/$file" || fail "$1/$file names $UPTIME_MS_CASE_DIR"
	done <<EOF_ROWS
$rows
EOF_ROWS
}

names "$UPTIME_MS_CASE_DIR/stage$prefix" "$prefix"
while read -r file mode _; do
	installed=$UPTIME_MS_CASE_DIR/stage$prefix/$file
	got=$(mode_of "$installed")
	[ "$got" = "$mode" ] || fail "$file has mode $got, not $mode"
	# Those the program's own files share, such as share/, are not these files'.
	dir=${installed%/*}
	until [ "${dir%/*}" = "$UPTIME_MS_CASE_DIR/stage$prefix" ]; do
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
[ -d "$UPTIME_MS_UNPACKED/deb" ] || skip "no packages were made (see package.shipped.made)"
names "$UPTIME_MS_UNPACKED/deb/usr" /usr
names "$UPTIME_MS_UNPACKED/tgz" "$UPTIME_MS_CONFIGURED_PREFIX"
