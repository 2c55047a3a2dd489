#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# What a user gets from the manual page, an install and the packages:
#   packaging_test.sh CHECK
# with its inputs in the environment, as tests/packaging.cmake sets them:
#   UPTIME_MS_SOURCE_DIR, UPTIME_MS_BUILD_DIR, UPTIME_MS_CONFIG  the tree
#   UPTIME_MS_CMAKE, UPTIME_MS_CPACK                 CMake's commands
#   UPTIME_MS_GENERATOR, UPTIME_MS_MAKE_PROGRAM      for fresh trees
#   UPTIME_MS_CXX_COMPILER, UPTIME_MS_LIBC           their compiler and C library
#   UPTIME_MS_TOOLCHAIN_FILE                         or a toolchain file instead
#   UPTIME_MS_BINDIR, UPTIME_MS_MANDIR               the configured directories
#   UPTIME_MS_STATIC                                 1 for a static build
#   UPTIME_MS_PACKAGES, UPTIME_MS_UNPACKED           the packages fixture's output
#   UPTIME_MS_FRESH, UPTIME_MS_FRESH_OPTIONS         its tree, if a fresh one
#   UPTIME_MS_UNBUILDABLE                            why that tree cannot be built here
#   UPTIME_MS_FREEBSD_SYSROOT                        FreeBSD's files, for the port
#   UPTIME_MS_NAME, UPTIME_MS_VERSION                the release
# each case given those its check reads.  Exit status 77 skips the check:
# a tool it needs is missing, the packages fixture made none (or no .rpm),
# the source is not a git checkout, or FreeBSD's headers and libraries are
# not here.
set -eu
# shellcheck source=lib.sh source-path=SCRIPTDIR
. "$(dirname "$0")/lib.sh"

# The fresh trees go where rpmbuild can take their paths; what a case
# installs and runs, into $runnable (lib.sh).
scratch=$temporary
: >"$scratch/in"
# A check reads the source where it is given; an empty path is not.
[ -z "${UPTIME_MS_SOURCE_DIR+set}" ] || given UPTIME_MS_SOURCE_DIR
source=${UPTIME_MS_SOURCE_DIR-}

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

# Everything mandoc can say, down to style; its cross references are looked
# up in the host's manual database.
check_man_lint() {
	need mandoc mandoc
	lint=$(mandoc -T lint -W all "$source/man/uptime-ms.1" 2>&1) || true
	[ -z "$lint" ] || fail "mandoc -T lint -W all: $lint"
}

check_man_sections() {
	need mandoc mandoc
	need col bsdextrautils
	check_page "$source/man/uptime-ms.1"
	for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES 'SEE ALSO' HISTORY CAVEATS; do
		printf '%s\n' "$text" | col -b | grep -qx "$section" || fail "no $section section"
	done
}

# Both ways of choosing the prefix, each below a DESTDIR.
install_staged() {
	how=$1 build=$2 stage=$3 prefix=$4
	if [ "$how" = option ]; then
		DESTDIR=$stage install_into "$prefix" "$build"
	else
		DESTDIR=$stage "$UPTIME_MS_CMAKE" -DCMAKE_INSTALL_PREFIX="$prefix" \
		    -DCMAKE_INSTALL_CONFIG_NAME="$UPTIME_MS_CONFIG" \
		    -P "$build/cmake_install.cmake" >"$case_dir/install.log" 2>&1 ||
			fail "installing into $prefix: $(cat "$case_dir/install.log")"
	fi
}

# Each file and directory below $1, with its owner, group and mode, a line
# each.
modes_below() {
	(cd "$1" && find . -exec sh -c 'for path; do
		printf "%s %s\n" "$(stat -c "%u:%g %a" "$path" 2>/dev/null || stat -f "%u:%g %Lp" "$path")" "$path"
	done' modes {} +) | LC_ALL=C sort -k 3
}

# Installed at umask 077, as at 022: the modes do not come from the umask.
check_install_umask() {
	for mask in 022 077; do
		(umask "$mask" && DESTDIR=$scratch/$mask install_into /usr/local)
		modes_below "$scratch/$mask" >"$scratch/$mask.modes"
	done
	diff "$scratch/022.modes" "$scratch/077.modes" >"$scratch/diff" ||
		fail "installed at umask 077 (>), not as at 022 (<): $(cat "$scratch/diff")"
}

need_man() {
	need man man-db
	need mandoc mandoc
	need col bsdextrautils
}

check_installed() {
	root=$1 bindir=$2 mandir=$3
	check_figure "$root/$bindir/uptime-ms"
	page=$root/$mandir/man1/uptime-ms.1
	[ -f "$page" ] || fail "no manual page at $page"
	check_page "$page"
	if [ "$mandir" = share/man ] && [ "$bindir" = bin ]; then
		# man finds a page beside a bin directory on PATH.
		found=$(env -u MANPATH PATH="$root/bin:/usr/bin:/bin" man -w uptime-ms) ||
			fail "man -w does not find the installed page"
		[ "$found" = "$page" ] || fail "man -w found $found, not $page"
	fi
}

check_install_prefix() {
	need_man
	runnable
	install_staged "$1" "$UPTIME_MS_BUILD_DIR" "$runnable/stage" /opt/uptime-ms
	check_installed "$runnable/stage/opt/uptime-ms" "$UPTIME_MS_BINDIR" "$UPTIME_MS_MANDIR"
}

# Where what is done to a tree is logged: in the case's directory.
log_of() {
	echo "$case_dir/${1##*/}.log"
}

# A tree of its own, configured and built afresh, as a packager would.
fresh_build() {
	dir=$1
	shift
	UPTIME_MS_CONFIG=Release
	if [ -n "${UPTIME_MS_TOOLCHAIN_FILE-}" ]; then
		set -- -DCMAKE_TOOLCHAIN_FILE="$UPTIME_MS_TOOLCHAIN_FILE" \
		    -DUPTIME_MS_NATIVE_COMPILER="$UPTIME_MS_CXX_COMPILER" "$@"
	else
		set -- -DCMAKE_CXX_COMPILER="$UPTIME_MS_CXX_COMPILER" "$@"
	fi
	given UPTIME_MS_SOURCE_DIR UPTIME_MS_CMAKE
	log=$(log_of "$dir")
	"$UPTIME_MS_CMAKE" -S "$source" -B "$dir" -G "$UPTIME_MS_GENERATOR" \
	    -DCMAKE_MAKE_PROGRAM="$UPTIME_MS_MAKE_PROGRAM" -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_TESTING=OFF -DUPTIME_MS_LIBC="$UPTIME_MS_LIBC" "$@" >"$log" 2>&1 ||
		fail "configuring $dir failed: $(cat "$log")"
	"$UPTIME_MS_CMAKE" --build "$dir" >>"$log" 2>&1 || fail "building $dir failed: $(cat "$log")"
}

# Packs the tree $1 into $2, logged as the tree; fails naming the log.
pack() {
	dir=$1 out=$2
	shift 2
	(cd "$dir" && "$UPTIME_MS_CPACK" -C "$UPTIME_MS_CONFIG" -B "$out" "$@" >>"$(log_of "$dir")" 2>&1)
}
packed() {
	pack "$@" || fail "cpack failed: $(cat "$(log_of "$1")")"
}

# The packages fixture: cpack's packages from the build, or from a fresh
# tree where UPTIME_MS_FRESH is set (configured with UPTIME_MS_FRESH_OPTIONS
# too), each unpacked as it installs.  Without rpmbuild and the tools that
# unpack its package, or under a path with a space, where rpmbuild cannot
# work, the .rpm is not made, and the cases that read it skip, saying why,
# from UNPACKED/rpm.skipped; those of the .deb and the .tar.gz still run.
# The fixture's reason for making no packages, kept for the cases that read
# them, so that each of those says what to install too.
skip_packages() {
	mkdir -p "$(dirname "$UPTIME_MS_UNPACKED")"
	echo "$1" >"$UPTIME_MS_UNPACKED.skipped"
	skip "$1"
}

check_make_packages() {
	given UPTIME_MS_PACKAGES UPTIME_MS_UNPACKED
	rm -rf "$UPTIME_MS_PACKAGES" "$UPTIME_MS_UNPACKED" "$UPTIME_MS_UNPACKED.skipped"
	[ -z "${UPTIME_MS_UNBUILDABLE-}" ] || skip_packages "$UPTIME_MS_UNBUILDABLE"
	status=0
	why=$( (need dpkg-deb dpkg) 2>&1) || status=$?
	case $status in
	0) ;;
	77) skip_packages "${why#SKIP: }" ;;
	*) fail "${why#FAIL: }" ;;
	esac
	[ -n "${UPTIME_MS_FRESH-}" ] || given UPTIME_MS_BUILD_DIR
	tree=${UPTIME_MS_BUILD_DIR-}
	if [ -n "${UPTIME_MS_FRESH-}" ]; then
		tree=$UPTIME_MS_FRESH
		rm -rf "$tree"
		mkdir -p "$(dirname "$tree")"
		# shellcheck disable=SC2086 # options of one word each
		fresh_build "$tree" ${UPTIME_MS_FRESH_OPTIONS-}
	fi
	: >"$(log_of "$tree")"
	generators='DEB;RPM;TGZ' rpm_skipped=''
	case $tree$UPTIME_MS_PACKAGES in
	*' '*)
		generators='DEB;TGZ'
		rpm_skipped="rpmbuild cannot build under a path with a space: $tree, $UPTIME_MS_PACKAGES"
		;;
	*)
		# need's own verdict, in a subshell: a skip there is the .rpm's.
		status=0
		why=$( (need rpmbuild rpm && need rpm2cpio rpm2cpio && need cpio cpio) 2>&1) || status=$?
		case $status in
		0) ;;
		77) generators='DEB;TGZ' rpm_skipped=${why#SKIP: } ;;
		*) fail "${why#FAIL: }" ;;
		esac
		;;
	esac
	packed "$tree" "$UPTIME_MS_PACKAGES" -G "$generators"
	mkdir -p "$UPTIME_MS_UNPACKED/deb" "$UPTIME_MS_UNPACKED/tgz"
	dpkg-deb -x "$UPTIME_MS_PACKAGES"/*.deb "$UPTIME_MS_UNPACKED/deb"
	if [ -n "$rpm_skipped" ]; then
		echo "$rpm_skipped" >"$UPTIME_MS_UNPACKED/rpm.skipped"
		echo "No .rpm: $rpm_skipped"
	else
		mkdir "$UPTIME_MS_UNPACKED/rpm"
		(cd "$UPTIME_MS_UNPACKED/rpm" && rpm2cpio "$UPTIME_MS_PACKAGES"/*.rpm | cpio -idm --quiet)
	fi
	tar -xzf "$UPTIME_MS_PACKAGES"/*.tar.gz -C "$UPTIME_MS_UNPACKED/tgz" --strip-components=1
}

# The cases that read the fixture's packages skip where it made none.  A
# check given packages and no fixture's (UPTIME_MS_UNPACKED) has no reasons
# to read.
need_packages() {
	given UPTIME_MS_PACKAGES
	[ -z "${UPTIME_MS_UNPACKED-}" ] || [ ! -f "$UPTIME_MS_UNPACKED.skipped" ] ||
		skip "no packages were made: $(cat "$UPTIME_MS_UNPACKED.skipped")"
	ls "$UPTIME_MS_PACKAGES"/*.deb >/dev/null 2>&1 ||
		skip "no packages were made (see the packages fixture's case)"
}
need_rpm() {
	need_packages
	[ -z "${UPTIME_MS_UNPACKED-}" ] || [ ! -f "$UPTIME_MS_UNPACKED/rpm.skipped" ] ||
		skip "no .rpm: $(cat "$UPTIME_MS_UNPACKED/rpm.skipped")"
}

check_checksums() {
	need_packages
	need sha256sum coreutils
	set -- "$UPTIME_MS_PACKAGES"/*.deb "$UPTIME_MS_PACKAGES"/*.tar.gz
	[ -f "$UPTIME_MS_UNPACKED/rpm.skipped" ] || set -- "$@" "$UPTIME_MS_PACKAGES"/*.rpm
	for package; do
		[ -f "$package" ] || fail "cpack made no $package"
		(cd "$UPTIME_MS_PACKAGES" && sha256sum -c --status "${package##*/}.sha256") ||
			fail "${package##*/}.sha256 does not check out"
	done
}

deb() { ls "$UPTIME_MS_PACKAGES"/*.deb; }
rpm_file() { ls "$UPTIME_MS_PACKAGES"/*.rpm; }

check_deb_lintian() {
	need_packages
	need lintian lintian
	# lintian 2.116 leaves a database file in TMPDIR on every run: keep it
	# in the case's own temporary directory, which goes with the case.
	TMPDIR=$scratch lintian --allow-root --fail-on error,warning -I -E --pedantic "$(deb)" \
	    >"$scratch/lintian" 2>&1 || fail "lintian: $(cat "$scratch/lintian")"
}

check_deb_control() {
	need_packages
	need dpkg-deb dpkg
	[ "$(dpkg-deb -f "$(deb)" Package)" = uptime-ms ] || fail "Package field"
	[ "$(dpkg-deb -f "$(deb)" Version)" = "$UPTIME_MS_VERSION" ] || fail "Version field"
	for field in Maintainer Description; do
		[ -n "$(dpkg-deb -f "$(deb)" "$field")" ] || fail "no $field field"
	done
	if [ "$UPTIME_MS_STATIC" = 1 ]; then
		[ -z "$(dpkg-deb -f "$(deb)" Depends)" ] || fail "a static build depends on something"
		dpkg-deb -f "$(deb)" Description | grep -q 'statically linked' ||
			fail "the description does not say the binary is static"
	fi
}

# Installed as its users do, into a root of its own with its own database,
# by whoever runs the suite: dpkg needs root only to own the files as root,
# and would run the maintainer scripts chrooted, which needs root too; they
# are told the root in DPKG_ROOT instead.
check_deb_installs() {
	need_packages
	need dpkg dpkg
	need mandoc mandoc
	need col bsdextrautils
	runnable
	root=$runnable/dpkg-root
	mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
	: >"$root/var/lib/dpkg/status"
	dpkg --force-not-root --force-script-chrootless --root="$root" --log=/dev/null \
	    --force-depends -i "$(deb)" >"$scratch/dpkg" 2>&1 ||
		fail "dpkg -i failed: $(cat "$scratch/dpkg")"
	check_figure "$root/usr/bin/uptime-ms"
	page=$root/usr/share/man/man1/uptime-ms.1.gz
	check_page "$page"
	gzip -dc "$page" | cmp -s - "$source/man/uptime-ms.1" ||
		fail "the packed page differs from man/uptime-ms.1"
	doc=$root/usr/share/doc/uptime-ms
	cmp -s "$doc/copyright" "$source/LICENSE" || fail "copyright is not the licence"
	gzip -dc "$doc/changelog.gz" | cmp -s - "$source/packaging/debian/changelog" ||
		fail "changelog.gz is not packaging/debian/changelog"
}

check_rpm_rpmlint() {
	need_rpm
	# rpmlint unpacks with rpm2cpio.
	need rpmlint rpmlint
	need rpm2cpio rpm2cpio
	rpmlint -c "$source/packaging/rpm/rpmlint.toml" "$(rpm_file)" >"$scratch/rpmlint" 2>&1 ||
		fail "rpmlint: $(cat "$scratch/rpmlint")"
	grep -q ' 0 errors, 0 warnings' "$scratch/rpmlint" || fail "rpmlint: $(cat "$scratch/rpmlint")"
}

check_rpm_metadata() {
	need_rpm
	need rpm rpm
	rpm -qpL "$(rpm_file)" 2>/dev/null | grep -qx /usr/share/doc/uptime-ms/LICENSE ||
		fail "the .rpm does not mark LICENSE as its licence"
	[ "$(rpm -qp --qf '%{VERSION}' "$(rpm_file)" 2>/dev/null)" = "$UPTIME_MS_VERSION" ] ||
		fail "the .rpm's version"
	if [ "$UPTIME_MS_STATIC" = 1 ]; then
		# Beside rpm itself, only the shell its scripts run in.
		! rpm -qpR "$(rpm_file)" 2>/dev/null | grep -v -e '^rpmlib(' -e '^/bin/sh$' ||
			fail "a static build requires something"
	fi
}

check_rpm_installs() {
	need_rpm
	need rpm rpm
	need mandoc mandoc
	need col bsdextrautils
	runnable
	root=$runnable/rpm-root
	mkdir -p "$root"
	# Debian's rpm warns that it is not Debian's package manager.
	rpm --root "$root" --initdb 2>/dev/null
	# The root has no shell to run the scriptlets in, which rpm would report
	# and then ignore; purge_test.sh runs them, in CI, as root.
	rpm --root "$root" -i --nodeps --noscripts "$(rpm_file)" 2>"$scratch/rpm-err" ||
		fail "rpm -i failed: $(cat "$scratch/rpm-err")"
	check_figure "$root/usr/bin/uptime-ms"
	check_page "$root/usr/share/man/man1/uptime-ms.1.gz"
}

check_tgz_unpacks() {
	need_packages
	need mandoc mandoc
	need col bsdextrautils
	root=$UPTIME_MS_UNPACKED/tgz
	check_figure "$root/bin/uptime-ms"
	check_page "$root/share/man/man1/uptime-ms.1"
	cmp -s "$root/share/doc/uptime-ms/LICENSE" "$source/LICENSE" || fail "the licence"
}

# The README's line $1, run on the packages fixture's archive, with the
# directory $2, which has no space, for /usr/local.
readme_tgz_line() {
	expect 0 empty empty sh -c "$(printf '%s\n' "$1" |
		sed -e "s| build/release/| '$UPTIME_MS_PACKAGES'/|g" -e "s|/usr/local|$2|g")"
}

# What modes_below lists below $1, whole lines sorted, for comm.
sorted_modes_below() {
	modes_below "$1" | LC_ALL=C sort
}

# The .tar.gz, every entry root's, unpacked with the README's line into a
# /usr/local whose directories are root:staff 2775, as Debian's are (the
# runner's own group where it is not root), beside a file of another
# program's: the directories that were there keep their owner and mode, and
# what it unpacks is root's where root unpacks it.  The README's uninstall
# line then removes what it unpacked and its own directories, and leaves
# the rest: at most the empty directories tar made for its files.
check_tgz_readme() {
	need_packages
	need tar tar
	archive=$(ls "$UPTIME_MS_PACKAGES"/*.tar.gz)
	tar -tvzf "$archive" >"$scratch/names" || fail "$archive is not a .tar.gz"
	tar --numeric-owner -tvzf "$archive" >"$scratch/numbers"
	while read -r mode owners _; do
		case $owners in root/root | 0/0) ;; *) fail "$archive has an entry owned by $owners: $mode" ;; esac
	done <"$scratch/names"
	while read -r mode owners _; do
		[ "$owners" = 0/0 ] || fail "$archive has an entry owned by $owners: $mode"
	done <"$scratch/numbers"
	[ -s "$scratch/numbers" ] || fail "$archive is empty"

	root=$scratch/root
	local=$root/usr/local
	for dir in bin etc include lib sbin share share/man src; do
		mkdir -p "$local/$dir"
	done
	ln -s share/man "$local/man"
	: >"$local/bin/another-program"
	group=$(id -g)
	[ "$(id -u)" -ne 0 ] || group=staff
	chgrp -R "$group" "$local" || fail "chgrp $group $local"
	find "$local" -type d -exec chmod 2775 {} + || fail "chmod 2775 below $local"
	sorted_modes_below "$root" >"$scratch/before"

	unpack=$(grep -m 1 -e '^tar -xzf ' "$source/README.md") || fail "the README has no line starting with 'tar -xzf '"
	uninstall=$(grep -m 1 -e '^tar -tzf ' "$source/README.md") || fail "the README has no line starting with 'tar -tzf '"
	# as_before STAGE WHAT: after STAGE, each thing below $root that was
	# there before is as it was.
	as_before() {
		sorted_modes_below "$root" >"$scratch/$1"
		LC_ALL=C comm -23 "$scratch/before" "$scratch/$1" >"$scratch/changed"
		[ ! -s "$scratch/changed" ] ||
			fail "$2, these are no longer as they were: $(cat "$scratch/changed")"
	}
	readme_tgz_line "$unpack" "$local"
	as_before unpacked "unpacked as the README says"
	# The directories tar makes take their group from a setgid parent.
	LC_ALL=C comm -13 "$scratch/before" "$scratch/unpacked" | while read -r owners _ path; do
		case $owners in
		0:0) ;;
		"$(id -u)":*) [ "$(id -u)" -ne 0 ] || [ -d "$root/$path" ] || fail "unpacked by root, $path is owned by $owners" ;;
		*) fail "unpacked by $(id -u), $path is owned by $owners" ;;
		esac
	done
	[ -f "$local/bin/uptime-ms" ] || fail "the README's line unpacked no $local/bin/uptime-ms"

	readme_tgz_line "$uninstall" "$local"
	as_before removed "after the README's uninstall"
	LC_ALL=C comm -13 "$scratch/before" "$scratch/removed" | while read -r _ _ path; do
		[ -d "$root/$path" ] || fail "the README's uninstall left $path"
		case /$path/ in */uptime-ms/*) fail "the README's uninstall left its own directory $path" ;; esac
	done
}

# This build's packages are the same bytes packed at umask 077 as at 022.
check_packages_umask() {
	need_packages
	generators='DEB;TGZ'
	[ -f "$UPTIME_MS_UNPACKED/rpm.skipped" ] || generators='DEB;RPM;TGZ'
	for mask in 022 077; do
		(umask "$mask" && packed "$UPTIME_MS_BUILD_DIR" "$scratch/$mask" -G "$generators")
	done
	count=0
	for package in "$scratch/022"/*.deb "$scratch/022"/*.rpm "$scratch/022"/*.tar.gz; do
		[ -f "$package" ] || continue
		name=${package##*/}
		cmp -s "$package" "$scratch/077/$name" || fail "$name made at umask 077 differs from the one made at 022"
		count=$((count + 1))
	done
	[ "$count" -gt 1 ] || fail "cpack made $count packages"
}

# Two clean builds in two trees, a second apart, with SOURCE_DATE_EPOCH unset.
check_reproducible() {
	need rpmbuild rpm
	need dpkg-deb dpkg
	unset SOURCE_DATE_EPOCH
	for tree in one two; do
		fresh_build "$scratch/$tree"
		packed "$scratch/$tree" "$scratch/$tree/packages"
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

# Packages made at umask 002, as ordinary users on some systems have it, from
# a clone and from its dist target's source archive unpacked inside that
# clone (so inside another git work tree): both pass lint, and they are the
# same bytes.
check_umask_and_archive() {
	need_checkout
	need lintian lintian
	need rpmlint rpmlint
	need rpm2cpio rpm2cpio
	need rpmbuild rpm
	need dpkg-deb dpkg
	unset SOURCE_DATE_EPOCH
	umask 002
	clone=$scratch/clone
	source_git clone -q --upload-pack="git -c safe.directory='$source/.git' upload-pack" \
	    "$source" "$clone" || fail "git clone $source failed"
	source=$clone
	fresh_build "$scratch/clone-build"
	log=$(log_of "$scratch/clone-build")
	"$UPTIME_MS_CMAKE" --build "$scratch/clone-build" --target dist >>"$log" 2>&1 ||
		fail "the dist target failed: $(cat "$log")"
	tar -xzf "$scratch/clone-build/$UPTIME_MS_NAME.tar.gz" -C "$clone"
	source=$clone/$UPTIME_MS_NAME
	fresh_build "$scratch/archive-build"
	for tree in clone archive; do
		packed "$scratch/$tree-build" "$scratch/$tree-packages"
		UPTIME_MS_PACKAGES=$scratch/$tree-packages
		check_deb_lintian
		check_rpm_rpmlint
	done
	for package in "$scratch/archive-packages"/*.deb "$scratch/archive-packages"/*.rpm \
	    "$scratch/archive-packages"/*.tar.gz; do
		name=${package##*/}
		cmp -s "$package" "$scratch/clone-packages/$name" ||
			fail "$name from the source archive differs from the clone's"
	done
}

# A dynamic package, from the dynamic packages fixture, carries its
# dependencies.
check_dynamic_depends() {
	need_packages
	need dpkg-deb dpkg
	dpkg-deb -f "$(deb)" Depends | grep -q 'libc6' ||
		fail "the dynamic .deb does not depend on libc6"
	need_rpm
	need rpm rpm
	rpm -qpR "$(rpm_file)" 2>/dev/null | grep -q '^libc\.so\.6' ||
		fail "the dynamic .rpm does not require libc.so.6"
}

# Without dpkg-shlibdeps a dynamic .deb would depend on nothing: none is
# made from the fixture's dynamic tree.
check_dynamic_needs_shlibdeps() {
	need_packages
	need dpkg-shlibdeps dpkg-dev
	if PATH=/nonexistent pack "$UPTIME_MS_FRESH" "$scratch/packages" -G DEB; then
		fail "cpack made a dynamic .deb without dpkg-shlibdeps"
	fi
	grep -q 'dpkg-shlibdeps' "$(log_of "$UPTIME_MS_FRESH")" || fail "cpack did not name dpkg-shlibdeps"
	! ls "$scratch/packages"/*.deb >/dev/null 2>&1 || fail "a .deb was made all the same"
}

# Other install directories reach the packages, and install as configured.
check_layout() {
	need rpmbuild rpm
	need dpkg-deb dpkg
	need_man
	fresh_build "$scratch/layout" -DCMAKE_INSTALL_BINDIR=sbin -DCMAKE_INSTALL_MANDIR=man \
	    -DCMAKE_INSTALL_DOCDIR=doc/uptime-ms -DCPACK_PACKAGING_INSTALL_PREFIX=/opt/uptime-ms
	packed "$scratch/layout" "$scratch/packages"
	dpkg-deb -c "$scratch/packages"/*.deb >"$scratch/listing"
	for file in ./opt/uptime-ms/sbin/uptime-ms ./opt/uptime-ms/man/man1/uptime-ms.1.gz \
	    ./opt/uptime-ms/doc/uptime-ms/copyright ./opt/uptime-ms/doc/uptime-ms/changelog.gz; do
		grep -q " $file\$" "$scratch/listing" || fail "$file is not in the .deb"
	done
	rpm=$(ls "$scratch/packages"/*.rpm)
	rpm -qpL "$rpm" 2>/dev/null | grep -qx /opt/uptime-ms/doc/uptime-ms/LICENSE ||
		fail "the .rpm does not mark its LICENSE as its licence"
	for file in /opt/uptime-ms/sbin/uptime-ms /opt/uptime-ms/man/man1/uptime-ms.1.gz; do
		rpm -qpl "$rpm" 2>/dev/null | grep -qx "$file" || fail "$file is not in the .rpm"
	done
	runnable
	install_staged option "$scratch/layout" "$runnable/stage" /opt/uptime-ms
	check_installed "$runnable/stage/opt/uptime-ms" sbin man
}

# A processor the architecture table lacks: the build and the install work,
# and cpack stops, naming the processor, and makes nothing.
check_unlisted_processor() {
	fresh_build "$scratch/unlisted"
	DESTDIR=$scratch/stage install_into /usr/local "$scratch/unlisted"
	if pack "$scratch/unlisted" "$scratch/packages"; then
		fail "cpack made packages for an unlisted processor"
	fi
	grep -q "'vax'" "$(log_of "$scratch/unlisted")" || fail "cpack did not name the processor"
	! ls "$scratch/packages"/*.deb "$scratch/packages"/*.rpm >/dev/null 2>&1 ||
		fail "a package was made all the same"
}

# git, reading the source tree whoever owns it: a clone owned by another
# user is as good a source as one's own.  git clone does not hand its own
# settings to the git that reads the source's .git: that one is told too.
source_git() {
	git -c safe.directory="$source" -c safe.directory="$source/.git" "$@"
}
# A checkout of this tree itself, not a tree unpacked inside another
# checkout, whose HEAD git would find as well.
need_checkout() {
	need git git
	top=$(source_git -C "$source" rev-parse --show-toplevel 2>/dev/null) || top=''
	if [ "$top" != "$(cd "$source" && pwd -P)" ] ||
	    ! source_git -C "$source" rev-parse --verify -q HEAD >/dev/null 2>&1; then
		skip "$source is not a git checkout with a commit"
	fi
}

# One .tar.gz of exactly the last commit's files, and its checksum.
check_source_archive() {
	need_checkout
	need sha256sum coreutils
	build=$UPTIME_MS_BUILD_DIR name=$UPTIME_MS_NAME
	"$UPTIME_MS_CMAKE" --build "$build" --target dist >"$scratch/dist.log" 2>&1 ||
		fail "the dist target failed: $(cat "$scratch/dist.log")"
	(cd "$build" && sha256sum -c --status "$name.tar.gz.sha256") ||
		fail "$name.tar.gz.sha256 does not check out"
	tar -tzf "$build/$name.tar.gz" >"$scratch/listing" || fail "$name.tar.gz is not a .tar.gz"
	# Nothing in it is writable by the group or others, whatever the
	# packer's umask.
	tar -tvzf "$build/$name.tar.gz" | while read -r mode _; do
		case $mode in
		?????w* | ????????w*) fail "$name.tar.gz has a member of mode $mode" ;;
		esac
	done
	! grep -v "^$name/" "$scratch/listing" || fail "files outside $name/"
	sed -n "s|^$name/||p" "$scratch/listing" | grep -v -e '/$' -e '^$' | LC_ALL=C sort >"$scratch/packed"
	source_git -C "$source" ls-tree -r --name-only HEAD | LC_ALL=C sort >"$scratch/committed"
	diff "$scratch/committed" "$scratch/packed" >"$scratch/diff" ||
		fail "the source archive is not the last commit: $(cat "$scratch/diff")"
}

# A build for FreeBSD needs its headers and libraries, which the presets
# take from ../shared, and clang and lld to build and link against them.
need_freebsd() {
	if [ -z "${UPTIME_MS_FREEBSD_SYSROOT-}" ] || [ ! -d "$UPTIME_MS_FREEBSD_SYSROOT/usr/include" ]; then
		skip "UPTIME_MS_FREEBSD_SYSROOT (${UPTIME_MS_FREEBSD_SYSROOT-}) holds no FreeBSD headers and libraries (see CONTRIBUTING.md)"
	fi
	need clang++ clang
	need ld.lld lld
}

# The FreeBSD port's packing list is what a build for FreeBSD, configured as
# the port configures it (its CMAKE_ARGS, CMAKE_ON and CMAKE_OFF), installs
# under its prefix, with the page compressed as the ports framework does:
# the configuration as samples, each an @sample of its file in etc, and the
# directory pkg copies it into.  The build is told that a static link
# works, as on a FreeBSD host, whose base has the libc.a the sysroot lacks:
# the port links FreeBSD's libc dynamically all the same.  Its version is
# the project's.
check_freebsd_port() {
	need_freebsd
	need readelf binutils
	port=$source/packaging/freebsd
	setting() {
		sed -n "s/^$1=[[:space:]]*//p" "$port/Makefile"
	}
	set -- -DUPTIME_MS_SYSROOT="$UPTIME_MS_FREEBSD_SYSROOT" -DUPTIME_MS_STATIC_LINKS=ON
	# shellcheck disable=SC2046 # options of one word each
	set -- "$@" $(setting CMAKE_ARGS)
	for variable in $(setting CMAKE_ON); do
		set -- "$@" "-D$variable=ON"
	done
	for variable in $(setting CMAKE_OFF); do
		set -- "$@" "-D$variable=OFF"
	done
	fresh_build "$scratch/port" "$@"
	readelf -d "$scratch/port/uptime-ms" >"$scratch/dynamic" 2>&1 || fail "readelf: $(cat "$scratch/dynamic")"
	grep -q 'NEEDED.*\[libc\.so\.7\]' "$scratch/dynamic" ||
		fail "the port's uptime-ms does not link libc.so.7 dynamically: $(cat "$scratch/dynamic")"
	stage=$scratch/port-stage
	DESTDIR=$stage install_into /usr/local "$scratch/port"
	examples=share/examples/uptime-ms
	(cd "$stage/usr/local" && find . -type d -empty -exec printf '@dir %s\n' {} + &&
		find . -type f | sed -e "s|^\./$examples/\(.*\)$|@sample %%EXAMPLESDIR%%/\1 etc/\1|" \
		    -e 's|^\./\(share/man/man[0-9]/.*\)$|\1.gz|') |
		sed 's|^\(@dir \)*\./|\1|' | LC_ALL=C sort >"$scratch/installed"
	LC_ALL=C sort "$port/pkg-plist" >"$scratch/plist"
	diff "$scratch/plist" "$scratch/installed" >"$scratch/diff" ||
		fail "pkg-plist is not what installs (< pkg-plist, > installed): $(cat "$scratch/diff")"
	! grep '^etc/' "$scratch/plist" >"$scratch/plain" ||
		fail "pkg-plist lists configuration that pkg would not keep, not as @sample: $(cat "$scratch/plain")"
	grep -Eq "^DISTVERSION=[[:space:]]+$UPTIME_MS_VERSION\$" "$port/Makefile" ||
		fail "the port's DISTVERSION is not $UPTIME_MS_VERSION"
	[ -s "$port/pkg-descr" ] || fail "the port has no pkg-descr"
}

# What a build for FreeBSD installs names FreeBSD's paths: the crontab line,
# in the cron.d of /usr/local/etc, writes where FreeBSD's node_exporter
# reads, /var/tmp/node_exporter, while the writer is there.
check_freebsd_paths() {
	need_freebsd
	fresh_build "$scratch/freebsd" -DUPTIME_MS_SYSROOT="$UPTIME_MS_FREEBSD_SYSROOT"
	stage=$scratch/freebsd-stage
	DESTDIR=$stage install_into /usr/local "$scratch/freebsd"
	crontab=$stage/usr/local/etc/cron.d/uptime-ms
	# The line as the operator turns it on: uncommented.
	line=$(sed -n 's/^#\([^ ]\)/\1/p' "$crontab") || fail "no crontab at $crontab"
	writer=/usr/local/libexec/uptime-ms/prometheus-textfile
	wanted="* * * * * root [ ! -x $writer ] || $writer /var/tmp/node_exporter"
	[ "$line" = "$wanted" ] || fail "the crontab line is not '$wanted': $line"
}

case ${1-} in
man_lint | man_sections | make_packages | checksums | deb_lintian | deb_control | \
    deb_installs | rpm_rpmlint | rpm_metadata | rpm_installs | tgz_unpacks | tgz_readme | reproducible | \
    dynamic_depends | dynamic_needs_shlibdeps | layout | unlisted_processor | source_archive | \
    umask_and_archive | freebsd_port | freebsd_paths | install_umask | packages_umask)
	"check_$1"
	;;
install_prefix_option) check_install_prefix option ;;
install_prefix_variable) check_install_prefix variable ;;
*) fail "usage: $0 CHECK (see its comment)" ;;
esac
