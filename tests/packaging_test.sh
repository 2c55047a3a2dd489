#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# What a user gets from the manual page, an install and the packages:
#   packaging_test.sh man PAGE
#   packaging_test.sh install CMAKE BUILD_DIR CONFIG MANDIR
#   packaging_test.sh package CPACK BUILD_DIR CONFIG SOURCE_DIR STATIC LIBC DESCRIBE
#   packaging_test.sh source CMAKE BUILD_DIR SOURCE_DIR NAME
#   packaging_test.sh port CMAKE BUILD_DIR CONFIG SOURCE_DIR VERSION
#   packaging_test.sh reproducible|dynamic|cross|layout|unlisted CMAKE CPACK GENERATOR MAKE SOURCE_DIR DESCRIBE [CMAKE_ARGS...]
# The last ones configure and build the tree afresh in a scratch directory.
# DESCRIBE is the test driver, whose --describe=FILE says what an ELF file
# is.  Exit status 77 means a tool the check needs is missing here.
set -eu

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

need() {
	for tool; do
		command -v "$tool" >/dev/null 2>&1 || {
			echo "skipped: $tool is not installed" >&2
			exit 77
		}
	done
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/uptime-ms-packaging.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/in"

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

# One fact about an ELF file, as the test driver reads it.
fact() {
	"$describe" --describe="$2" >"$scratch/facts" 2>&1 ||
		fail "$2: $(cat "$scratch/facts")"
	sed -n "s/^$1 //p" "$scratch/facts"
}

check_libc() {
	found=$(fact libc "$1") || exit 1
	[ "$found" = "$2" ] || fail "$1 is linked against $found, not $2"
}

# Both packages name the architecture of the binary they carry.
check_architecture() {
	debian_arch=$(fact debian "$3") || exit 1
	rpm_arch=$(fact rpm "$3") || exit 1
	[ "$(dpkg-deb -f "$1" Architecture)" = "$debian_arch" ] || fail "the .deb is not for $debian_arch"
	rpm -qp --qf '%{ARCH}' "$2" 2>/dev/null | grep -qx "$rpm_arch" || fail "the .rpm is not for $rpm_arch"
}

# mandoc renders a page the same way on every system that has it.
check_page() {
	case $1 in
	*.gz) gzip -dc "$1" >"$scratch/page" ;;
	*) cp "$1" "$scratch/page" ;;
	esac
	text=$(mandoc -T ascii "$scratch/page" 2>"$scratch/man-err") || fail "mandoc cannot render $1"
	[ ! -s "$scratch/man-err" ] || fail "mandoc $1: $(cat "$scratch/man-err")"
	printf '%s\n' "$text" | col -b | grep -q '^ *uptime-ms .* print the system uptime in milliseconds$' ||
		fail "$1 does not render the page's NAME"
}

check_man() {
	need mandoc col
	# Everything mandoc can say, down to style; its cross references are
	# looked up in the host's manual database.
	lint=$(mandoc -T lint -W all "$1" 2>&1) || true
	[ -z "$lint" ] || fail "mandoc -T lint -W all: $lint"
	check_page "$1"
	for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES 'SEE ALSO' HISTORY CAVEATS; do
		printf '%s\n' "$text" | col -b | grep -qx "$section" || fail "no $section section"
	done
}

# Both ways of choosing the prefix, each below a DESTDIR.
check_install() {
	need man mandoc col
	cmake=$1 build=$2 config=$3 mandir=$4
	prefix=/opt/uptime-ms
	for how in --prefix CMAKE_INSTALL_PREFIX; do
		stage=$scratch/stage-$how
		if [ "$how" = --prefix ]; then
			DESTDIR=$stage "$cmake" --install "$build" --config "$config" \
			    --prefix "$prefix" >/dev/null
		else
			DESTDIR=$stage "$cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
			    -DCMAKE_INSTALL_CONFIG_NAME="$config" \
			    -P "$build/cmake_install.cmake" >/dev/null
		fi
		root=$stage$prefix
		check_figure "$root/bin/uptime-ms"
		page=$root/$mandir/man1/uptime-ms.1
		[ -f "$page" ] || fail "no manual page at $page"
		check_page "$page"
		if [ "$mandir" = share/man ]; then
			# man finds a page beside a bin directory on PATH.
			found=$(env -u MANPATH PATH="$root/bin:/usr/bin:/bin" man -w uptime-ms) ||
				fail "man -w does not find the installed page"
			[ "$found" = "$page" ] || fail "man -w found $found, not $page"
		fi
	done
}

# Install a package as its users do, into a root of their own with its own
# database; both set root.
dpkg_root() {
	root=$scratch/dpkg-root
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	dpkg --root="$root" --log=/dev/null --force-depends -i "$1" >/dev/null ||
		fail "dpkg -i $1 failed"
}

rpm_root() {
	root=$scratch/rpm-root
	mkdir -p "$root"
	# Debian's rpm warns that it is not Debian's package manager.
	rpm --root "$root" --initdb 2>/dev/null
	rpm --root "$root" -i --nodeps "$1" 2>"$scratch/rpm-err" ||
		fail "rpm -i $1 failed: $(cat "$scratch/rpm-err")"
}

check_package() {
	need dpkg dpkg-deb rpm rpmbuild lintian rpmlint sha256sum mandoc col
	cpack=$1 build=$2 config=$3 source=$4 static=$5 libc=$6 describe=$7
	out=$scratch/packages
	(cd "$build" && "$cpack" -C "$config" -B "$out" >"$scratch/cpack.log" 2>&1) ||
		fail "cpack failed: $(cat "$scratch/cpack.log")"
	for package in "$out"/*.deb "$out"/*.rpm "$out"/*.tar.gz; do
		[ -f "$package" ] || fail "cpack made no $package"
		(cd "$out" && sha256sum -c --status "${package##*/}.sha256") ||
			fail "${package##*/}.sha256 does not check out"
	done

	deb=$(ls "$out"/*.deb)
	lintian --allow-root --fail-on error,warning -I -E --pedantic "$deb" \
	    >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
	! grep -E '^[EW]: ' "$scratch/lintian" || fail "lintian reports errors or warnings"
	[ "$(dpkg-deb -f "$deb" Package)" = uptime-ms ] || fail "Package field"
	for field in Version Maintainer Description; do
		[ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field field"
	done
	dpkg_root "$deb"
	program=$root/usr/bin/uptime-ms
	check_figure "$program"
	check_libc "$program" "$libc"
	if [ "$static" = 1 ]; then
		[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "a static build depends on something"
		dpkg-deb -f "$deb" Description | grep -q 'statically linked' ||
			fail "the description does not say the binary is static"
	fi
	check_page "$root/usr/share/man/man1/uptime-ms.1.gz"
	gzip -dc "$root/usr/share/man/man1/uptime-ms.1.gz" | cmp -s - "$source/man/uptime-ms.1" ||
		fail "the packed page differs from man/uptime-ms.1"
	doc=$root/usr/share/doc/uptime-ms
	cmp -s "$doc/copyright" "$source/LICENSE" || fail "copyright is not the licence"
	gzip -dc "$doc/changelog.gz" | cmp -s - "$source/packaging/debian/changelog" ||
		fail "changelog.gz is not packaging/debian/changelog"
	sections=$(fact sections "$program") || exit 1
	case " $sections " in *" .comment "*) fail "the .deb's binary keeps .comment" ;; esac

	rpm=$(ls "$out"/*.rpm)
	rpmlint -c "$source/packaging/rpm/rpmlint.toml" "$rpm" >"$scratch/rpmlint" 2>&1 ||
		fail "rpmlint: $(cat "$scratch/rpmlint")"
	grep -q ' 0 errors, 0 warnings' "$scratch/rpmlint" || fail "rpmlint: $(cat "$scratch/rpmlint")"
	check_architecture "$deb" "$rpm" "$program"
	rpm -qpL "$rpm" 2>/dev/null | grep -qx /usr/share/doc/uptime-ms/LICENSE ||
		fail "the .rpm does not mark LICENSE as its licence"
	if [ "$static" = 1 ]; then
		! rpm -qpR "$rpm" 2>/dev/null | grep -v '^rpmlib(' || fail "a static build requires something"
	fi
	rpm_root "$rpm"
	check_figure "$root/usr/bin/uptime-ms"
	check_libc "$root/usr/bin/uptime-ms" "$libc"
	check_page "$root/usr/share/man/man1/uptime-ms.1.gz"

	mkdir "$scratch/tgz"
	tar -xzf "$out"/*.tar.gz -C "$scratch/tgz"
	set -- "$scratch/tgz"/*/
	check_figure "$1bin/uptime-ms"
	check_libc "$1bin/uptime-ms" "$libc"
	check_page "$1share/man/man1/uptime-ms.1"
	cmp -s "$1share/doc/uptime-ms/LICENSE" "$source/LICENSE" || fail "tarball licence"
}

# A tree of its own, configured and built afresh, as a packager would.
fresh_build() {
	dir=$1
	shift
	"$cmake" -S "$source" -B "$dir" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make" \
	    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "$@" >"$dir.log" 2>&1 ||
		fail "configuring $dir failed: $(cat "$dir.log")"
	"$cmake" --build "$dir" >>"$dir.log" 2>&1 || fail "building $dir failed: $(cat "$dir.log")"
}

fresh_packages() {
	dir=$1
	shift
	(cd "$dir" && "$cpack" -B "$dir/packages" "$@" >>"$dir.log" 2>&1)
}

# Two clean builds in two trees, a second apart, with SOURCE_DATE_EPOCH unset.
check_reproducible() {
	need rpmbuild
	unset SOURCE_DATE_EPOCH
	for tree in one two; do
		fresh_build "$scratch/$tree" "$@"
		fresh_packages "$scratch/$tree" || fail "cpack failed: $(cat "$scratch/$tree.log")"
		sleep 1
	done
	count=0
	for package in "$scratch/one/packages"/*.deb "$scratch/one/packages"/*.rpm \
	    "$scratch/one/packages"/*.tar.gz; do
		name=${package##*/}
		cmp -s "$package" "$scratch/two/packages/$name" || fail "$name differs between two builds"
		count=$((count + 1))
	done
	[ "$count" -eq 3 ] || fail "expected a .deb, an .rpm and a .tar.gz, found $count packages"
}

# A dynamic package carries its dependencies, or is not made at all.
check_dynamic() {
	need dpkg-shlibdeps rpmbuild rpm dpkg-deb
	fresh_build "$scratch/dynamic" -DUPTIME_MS_LIBC=system -DUPTIME_MS_STATIC=OFF "$@"
	fresh_packages "$scratch/dynamic" || fail "cpack failed: $(cat "$scratch/dynamic.log")"
	deb=$(ls "$scratch/dynamic/packages"/*.deb)
	dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "the dynamic .deb does not depend on libc6"
	rpm=$(ls "$scratch/dynamic/packages"/*.rpm)
	rpm -qpR "$rpm" 2>/dev/null | grep -q '^libc\.so\.6' ||
		fail "the dynamic .rpm does not require libc.so.6"
	if PATH=/nonexistent fresh_packages "$scratch/dynamic" -G DEB; then
		fail "a dynamic .deb was made without dpkg-shlibdeps"
	fi
	grep -q 'dpkg-shlibdeps is needed' "$scratch/dynamic.log" ||
		fail "cpack did not say why: $(cat "$scratch/dynamic.log")"
}

# The package names the architecture the binary was built for.
check_cross() {
	need rpmbuild rpm dpkg-deb
	fresh_build "$scratch/cross" "$@"
	fresh_packages "$scratch/cross" || fail "cpack failed: $(cat "$scratch/cross.log")"
	program=$scratch/cross/uptime-ms
	deb=$(ls "$scratch/cross/packages"/*.deb)
	rpm=$(ls "$scratch/cross/packages"/*.rpm)
	check_architecture "$deb" "$rpm" "$program"
	dpkg-deb -x "$deb" "$scratch/cross/unpacked"
	packed=$(fact machine "$scratch/cross/unpacked/usr/bin/uptime-ms") || exit 1
	built=$(fact machine "$program") || exit 1
	[ "$packed" = "$built" ] || fail "the .deb carries a $packed binary, not $built"
}

# Other install directories reach the packages, and install as configured.
check_layout() {
	need rpmbuild rpm dpkg-deb man mandoc col
	fresh_build "$scratch/layout" -DCMAKE_INSTALL_MANDIR=man \
	    -DCMAKE_INSTALL_DOCDIR=doc/uptime-ms -DCPACK_PACKAGING_INSTALL_PREFIX=/opt/uptime-ms "$@"
	fresh_packages "$scratch/layout" || fail "cpack failed: $(cat "$scratch/layout.log")"
	deb=$(ls "$scratch/layout/packages"/*.deb)
	dpkg-deb -c "$deb" >"$scratch/listing"
	for file in ./opt/uptime-ms/bin/uptime-ms ./opt/uptime-ms/man/man1/uptime-ms.1.gz \
	    ./opt/uptime-ms/doc/uptime-ms/copyright ./opt/uptime-ms/doc/uptime-ms/changelog.gz; do
		grep -q " $file\$" "$scratch/listing" || fail "$file is not in the .deb"
	done
	rpm=$(ls "$scratch/layout/packages"/*.rpm)
	rpm -qpL "$rpm" 2>/dev/null | grep -qx /opt/uptime-ms/doc/uptime-ms/LICENSE ||
		fail "the .rpm does not mark its LICENSE as its licence"
	rpm -qpl "$rpm" 2>/dev/null | grep -qx /opt/uptime-ms/man/man1/uptime-ms.1.gz ||
		fail "the .rpm has no page at /opt/uptime-ms/man/man1/uptime-ms.1.gz"
	check_install "$cmake" "$scratch/layout" Release man
}

# A processor the architecture table lacks: the build and the install work,
# and cpack stops, naming the processor and the table.
check_unlisted() {
	fresh_build "$scratch/unlisted" "$@"
	DESTDIR=$scratch/unlisted-stage "$cmake" --install "$scratch/unlisted" >/dev/null ||
		fail "installing a build for an unlisted processor failed"
	if fresh_packages "$scratch/unlisted"; then
		fail "cpack made packages for an unlisted processor"
	fi
	# CMake folds long messages; read them as one line.
	tr -s ' \n' '  ' <"$scratch/unlisted.log" |
		grep -q "no DEB architecture is known for the processor 'riscv64': add it to the architecture table in cmake/packaging.cmake" ||
		fail "cpack did not say why: $(cat "$scratch/unlisted.log")"
	! ls "$scratch/unlisted/packages"/*.deb >/dev/null 2>&1 || fail "a .deb was made all the same"
}

# One .tar.gz of exactly the last commit's files, and its checksum.
check_source() {
	need git sha256sum
	cmake=$1 build=$2 source=$3 name=$4
	git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1 || {
		echo "skipped: $source is not a git checkout with a commit" >&2
		exit 77
	}
	"$cmake" --build "$build" --target dist >"$scratch/dist.log" 2>&1 ||
		fail "the dist target failed: $(cat "$scratch/dist.log")"
	archive=$build/$name.tar.gz
	(cd "$build" && sha256sum -c --status "$name.tar.gz.sha256") ||
		fail "$name.tar.gz.sha256 does not check out"
	tar -tzf "$archive" >"$scratch/listing" || fail "$archive is not a .tar.gz"
	grep -v "^$name/" "$scratch/listing" && fail "files outside $name/ in $archive"
	sed -n "s|^$name/||p" "$scratch/listing" | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$scratch/packed"
	git -C "$source" ls-tree -r --name-only HEAD | LC_ALL=C sort >"$scratch/committed"
	diff "$scratch/committed" "$scratch/packed" >"$scratch/diff" ||
		fail "the source archive is not the last commit: $(cat "$scratch/diff")"
}

# The FreeBSD port's packing list is what the install puts under its prefix,
# with the page compressed as the ports framework does, and its version is
# the project's.
check_port() {
	cmake=$1 build=$2 config=$3 source=$4 version=$5
	port=$source/packaging/freebsd
	stage=$scratch/port-stage
	DESTDIR=$stage "$cmake" --install "$build" --config "$config" --prefix /usr/local >/dev/null
	(cd "$stage/usr/local" && find . -type f | sed 's|^\./||') |
		sed -e 's|^\(share/man/man[0-9]/.*\)$|\1.gz|' \
		    -e 's|^share/doc/uptime-ms/|%%PORTDOCS%%%%DOCSDIR%%/|' |
		LC_ALL=C sort >"$scratch/installed"
	LC_ALL=C sort "$port/pkg-plist" >"$scratch/plist"
	diff "$scratch/plist" "$scratch/installed" >"$scratch/diff" ||
		fail "pkg-plist is not what installs (< pkg-plist, > installed): $(cat "$scratch/diff")"
	grep -Eq "^DISTVERSION=[[:space:]]+$version\$" "$port/Makefile" ||
		fail "the port's DISTVERSION is not $version"
	[ -s "$port/pkg-descr" ] || fail "the port has no pkg-descr"
}

what=${1-}
[ "$#" -gt 0 ] && shift
case $what in
man) check_man "$1" ;;
install) check_install "$@" ;;
package) check_package "$@" ;;
source) check_source "$@" ;;
port) check_port "$@" ;;
reproducible | dynamic | cross | layout | unlisted)
	cmake=$1 cpack=$2 generator=$3 make=$4 source=$5 describe=$6
	shift 6
	"check_$what" "$@"
	;;
*) fail "usage: see the comment at the top of $0" ;;
esac
