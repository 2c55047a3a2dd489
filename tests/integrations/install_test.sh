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
etc=$UPTIME_MS_SYSCONFDIR
(umask 077 && DESTDIR=$UPTIME_MS_CASE_DIR/stage install_into "$prefix")

# Each file, its mode, and the installed paths it names, below the prefix:
# the consumer table's rows (integrations/consumers.cmake) for this build,
# and for the .rpm.
given UPTIME_MS_CONSUMER_ROWS UPTIME_MS_FEDORA_CONSUMER_ROWS
rows=$(cut -d ' ' -f 2-4 "$UPTIME_MS_CONSUMER_ROWS")
[ -n "$rows" ] || fail "$UPTIME_MS_CONSUMER_ROWS has no rows"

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
# The files of the rows ($4, else this build's), in the tree $1 holding the
# prefix $2, name their paths with the prefix $3, and nothing of the
# directory they were installed or packed in; and the tree holds no other
# file but the program's own.
names() {
	while read -r file _ paths; do
		at=$1$(placed "$2" "$file")
		[ -f "$at" ] || fail "no $at"
		[ "$paths" = - ] || for path in $(echo "$paths" | tr , ' '); do
			named=$(placed "$3" "$path")
			grep -qF "$named" "$at" || fail "$at does not name $named: $(cat "$at")"
		done
		! grep -qF "$UPTIME_MS_CASE_DIR" "$at" || fail "$at names $UPTIME_MS_CASE_DIR"
		echo "$at"
	done <<EOF_ROWS >"$UPTIME_MS_CASE_DIR/listed"
${4:-$rows}
EOF_ROWS
	LC_ALL=C sort -o "$UPTIME_MS_CASE_DIR/listed" "$UPTIME_MS_CASE_DIR/listed"
	find "$1" -type f ! -path "*/$UPTIME_MS_BINDIR/uptime-ms" ! -path '*/share/man/*' \
	    ! -path '*/share/doc/*' ! -path '*/share/lintian/*' | LC_ALL=C sort >"$UPTIME_MS_CASE_DIR/found"
	extra=$(LC_ALL=C comm -13 "$UPTIME_MS_CASE_DIR/listed" "$UPTIME_MS_CASE_DIR/found")
	[ -z "$extra" ] || fail "$1 holds files the consumer table does not install there: $extra"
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
# The .rpm, in Fedora's layout.
[ ! -f "$UPTIME_MS_UNPACKED/rpm.skipped" ] || skip "no .rpm: $(cat "$UPTIME_MS_UNPACKED/rpm.skipped")"
names "$UPTIME_MS_UNPACKED/rpm" /usr /usr "$(cut -d ' ' -f 2-4 "$UPTIME_MS_FEDORA_CONSUMER_ROWS")"
