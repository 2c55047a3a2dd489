#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# What a user gets from the manual page, an install and the packages:
#   packaging_test.sh man PAGE
#   packaging_test.sh install BUILD_DIR
#   packaging_test.sh package BUILD_DIR SOURCE_DIR STATIC LIBC
# Exit status 77 means a tool the check needs is missing here.
set -eu

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

need() {
	command -v "$1" >/dev/null 2>&1 || {
		echo "skipped: $1 is not installed" >&2
		exit 77
	}
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The output contract, on a binary that was installed or unpacked.
check_figure() {
	status=0
	"$1" <"$scratch/in" >"$scratch/out" 2>"$scratch/err" || status=$?
	[ "$status" -eq 0 ] || fail "$1 exited with $status"
	[ ! -s "$scratch/err" ] || fail "$1 wrote to stderr: $(cat "$scratch/err")"
	grep -Eqx '[1-9][0-9]*000|0000' "$scratch/out" ||
		fail "$1 printed '$(cat "$scratch/out")'"
	[ "$(wc -l <"$scratch/out")" -eq 0 ] || fail "$1 ended its figure with a line end"
}

# glibc's start files leave an ABI tag note in every binary; musl's don't.
check_libc() {
	need readelf
	if readelf -n "$1" | grep -q NT_GNU_ABI_TAG; then found=glibc; else found=musl; fi
	[ "$found" = "$2" ] || fail "$1 is linked against $found, not $2"
}
: >"$scratch/in"

check_man() {
	need mandoc
	need man
	# Warnings and worse judge the page; style notes such as an unindexed
	# cross reference judge the host's manual database.
	lint=$(mandoc -T lint -W warning "$1" 2>&1) || true
	[ -z "$lint" ] || fail "mandoc -T lint: $lint"
	text=$(MANWIDTH=80 man -l "$1" 2>"$scratch/err") || fail "man -l failed"
	[ ! -s "$scratch/err" ] || fail "man -l: $(cat "$scratch/err")"
	for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES 'SEE ALSO' CAVEATS; do
		printf '%s\n' "$text" | grep -qx "$section" || fail "no $section section"
	done
}

# Both ways of choosing the prefix, each below a DESTDIR.
check_install() {
	need man
	build=$1
	prefix=/opt/uptime-ms
	for how in --prefix CMAKE_INSTALL_PREFIX; do
		stage=$scratch/stage-$how
		if [ "$how" = --prefix ]; then
			DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
		else
			DESTDIR=$stage cmake -DCMAKE_INSTALL_PREFIX="$prefix" \
			    -P "$build/cmake_install.cmake" >/dev/null
		fi
		root=$stage$prefix
		check_figure "$root/bin/uptime-ms"
		page=$root/share/man/man1/uptime-ms.1
		[ -f "$page" ] || fail "no manual page at $page"
		# man finds a page beside a bin directory on PATH, as a user's would.
		found=$(env -u MANPATH PATH="$root/bin:/usr/bin:/bin" man -w uptime-ms) ||
			fail "man -w does not find the installed page"
		[ "$found" = "$page" ] || fail "man -w found $found, not $page"
	done
}

check_package() {
	need cpack
	need dpkg-deb
	build=$1
	source=$2
	static=$3
	libc=$4
	(cd "$build" && cpack -B "$scratch/packages" >/dev/null) || fail "cpack failed"

	deb=$(ls "$scratch/packages"/*.deb)
	dpkg-deb -c "$deb" >"$scratch/listing"
	for file in ./usr/bin/uptime-ms ./usr/share/man/man1/uptime-ms.1.gz \
	    ./usr/share/doc/uptime-ms/copyright; do
		grep -q " $file\$" "$scratch/listing" || fail "$file is not in $deb"
	done
	[ "$(dpkg-deb -f "$deb" Package)" = uptime-ms ] || fail "Package field"
	[ -n "$(dpkg-deb -f "$deb" Version)" ] || fail "no Version field"
	[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no Maintainer field"
	[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no Description field"
	if command -v dpkg >/dev/null 2>&1; then
		[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
			fail "Architecture field"
	fi
	if [ "$static" = 1 ]; then
		[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static build depends on something"
	fi
	dpkg-deb -x "$deb" "$scratch/deb"
	check_figure "$scratch/deb/usr/bin/uptime-ms"
	check_libc "$scratch/deb/usr/bin/uptime-ms" "$libc"
	gzip -dc "$scratch/deb/usr/share/man/man1/uptime-ms.1.gz" |
		cmp -s - "$source/man/uptime-ms.1" || fail "the packed page differs from man/uptime-ms.1"
	cmp -s "$scratch/deb/usr/share/doc/uptime-ms/copyright" "$source/LICENSE" ||
		fail "copyright is not the licence"

	mkdir "$scratch/tgz"
	tar -xzf "$scratch/packages"/*.tar.gz -C "$scratch/tgz"
	set -- "$scratch/tgz"/*/
	check_figure "$1bin/uptime-ms"
	check_libc "$1bin/uptime-ms" "$libc"
	cmp -s "$1share/man/man1/uptime-ms.1" "$source/man/uptime-ms.1" || fail "tarball page"
	cmp -s "$1share/doc/uptime-ms/LICENSE" "$source/LICENSE" || fail "tarball licence"
}

case ${1-} in
man) check_man "$2" ;;
install) check_install "$2" ;;
package) check_package "$2" "$3" "$4" "$5" ;;
*) fail "usage: $0 man PAGE | install BUILD_DIR | package BUILD_DIR SOURCE_DIR STATIC LIBC" ;;
esac
