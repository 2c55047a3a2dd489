#!/bin/sh
# What the README's Use tables, the manual's FILES and the FreeBSD port's
# packing list say of the glue, held to the consumer table: every path they
# name for a glue file is the table's in the layout they describe, and every
# file the table installs in that layout is there.  UPTIME_MS_DOCUMENTED_ROWS
# is the rows' files' stem: -LAYOUT.txt, in the default directories.  And
# the packages the table names, UPTIME_MS_CONSUMER_PACKAGES, are those
# .ci/run installs; and every template in integrations/ is some row's.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
given UPTIME_MS_DOCUMENTED_ROWS UPTIME_MS_SOURCE_DIR
readme=$UPTIME_MS_SOURCE_DIR/README.md
page=$UPTIME_MS_SOURCE_DIR/man/uptime-ms.1
plist=$UPTIME_MS_SOURCE_DIR/packaging/freebsd/pkg-plist

# The rows of layout $1 as installed below the prefix $2: path, mode, name.
installed() {
	while read -r _ path mode _ _ _ _ consumer; do
		case $path in
		etc/*) path=${2%/usr}/$path ;;
		*) path=$2/$path ;;
		esac
		kind=$mode
		case $path in */systemd/*) kind=unit ;; esac
		case $path in */etc/*) kind=config ;; esac
		echo "$path $kind ${path##*/} $consumer"
	done <"$UPTIME_MS_DOCUMENTED_ROWS-$1.txt"
}

# Every template is installed in some layout.
cut -d ' ' -f 1 "$UPTIME_MS_DOCUMENTED_ROWS"-*.txt | LC_ALL=C sort -u >"$UPTIME_MS_CASE_DIR/glue"
for template in "$UPTIME_MS_SOURCE_DIR"/integrations/*.in; do
	glue=${template##*/}
	grep -qxF "${glue%.in}" "$UPTIME_MS_CASE_DIR/glue" ||
		fail "integrations/$glue is installed by no row of the consumer table"
done

# Every installed name, in every layout: the paths of glue files.
names=$(cut -d ' ' -f 2 "$UPTIME_MS_DOCUMENTED_ROWS"-*.txt | sed 's|.*/||' | LC_ALL=C sort -u)

# check WHAT LAYOUT PREFIX KINDS: the text in $text, WHAT, names
# only the paths of LAYOUT's glue (PREFIX its prefix) and names each of
# its files of KINDS (config, 755, unit: by its name alone).
check() {
	[ -s "$text" ] || fail "$1: no such text"
	installed "$2" "$3" >"$UPTIME_MS_CASE_DIR/rows"
	grep -oE '(^|[^A-Za-z0-9_.%/-])/[A-Za-z0-9_./*+-]*[A-Za-z0-9_*]' "$text" |
		sed 's|^[^/]*||' | LC_ALL=C sort -u >"$UPTIME_MS_CASE_DIR/named"
	while read -r path; do
		name=${path##*/}
		printf '%s\n' "$names" | grep -qxF "$name" || continue
		case $path in "${3%/usr}/bin/uptime-ms" | "$3/bin/uptime-ms") continue ;; esac
		# A directory the glue is in.
		! grep -qF "$path/" "$UPTIME_MS_CASE_DIR/rows" || continue
		grep -q "^$path " "$UPTIME_MS_CASE_DIR/rows" ||
			fail "$1 names $path, which the consumer table does not install in $2's layout"
	done <"$UPTIME_MS_CASE_DIR/named"
	while read -r path kind name _; do
		case " $4 " in *" $kind "*) ;; *) continue ;; esac
		if [ "$kind" = unit ]; then
			grep -qF "$name" "$text" || fail "$1 does not name $name"
		else
			grep -qxF "$path" "$UPTIME_MS_CASE_DIR/named" || fail "$1 does not name $path ($2's layout)"
		fi
	done <"$UPTIME_MS_CASE_DIR/rows"
}

# The lines of file $2 from the first that starts with $1 to the next empty
# one.
table() {
	awk -v start="$1" 'index($0, start) == 1 { on = 1 } on && $0 == "" { exit } on' "$2"
}
# The manual's FILES list number $1: .It lines naming a path below $2.
files() {
	awk '/^\.Sh FILES/ { on = 1 } on && /^\.Bl / { n++ } on && n == '"$1"' { print } on && /^\.El/ && n == '"$1"' { exit }' "$page" |
		sed "s|^\\.It Pa \\([^/]\\)|.It Pa $2/\\1|"
}

text=$UPTIME_MS_CASE_DIR/text
table '| consumer | what is installed |' "$readme" >"$text"
check "the README's Use table" debian /usr 'config 755 unit'
table "| consumer | the .rpm's file |" "$readme" >"$text"
check "the README's .rpm table" fedora /usr 'config 755'
table "| consumer | FreeBSD's file |" "$readme" >"$text"
check "the README's FreeBSD table" freebsd /usr/local config
files 1 /usr >"$text"
check "the manual's FILES" debian /usr 'config 755 unit'
files 2 /usr/local/etc >"$text"
check "the manual's FILES on FreeBSD" freebsd /usr/local config
sed -e 's|^@sample [^ ]* |/usr/local/|' -e '/^@/d' -e 's|^\([^/]\)|/usr/local/\1|' "$plist" >"$text"
check "pkg-plist" freebsd /usr/local 'config 755'
# The table's Debian packages are those CI installs.
given UPTIME_MS_CONSUMER_PACKAGES
sed -n '/^packages=(/,/^)/p' "$UPTIME_MS_SOURCE_DIR/.ci/run" >"$text"
for package in $UPTIME_MS_CONSUMER_PACKAGES; do
	grep -qE "[[:space:]]$package([[:space:]]|\$)" "$text" ||
		fail "the consumer table names the package $package, which .ci/run does not install"
done
echo "the README, the manual and pkg-plist name the consumer table's paths, every one of them"
