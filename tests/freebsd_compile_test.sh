#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
#
# Compiles the program against FreeBSD's headers and checks the object file:
# built for the target, and calling nothing from the C library but what the
# program is meant to.  Nothing here can link or run it.
#   freebsd_compile_test.sh CLANG SYSROOT TRIPLE SOURCE CLASS MACHINE READELF NM
set -eu
clang=$1 sysroot=$2 triple=$3 source=$4 class=$5 machine=$6 readelf=$7 nm=$8

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
object=$scratch/main.o

"$clang" --target="$triple" --sysroot="$sysroot" -nostdinc++ -std=c++20 -O2 \
    -Wall -Wextra -Wpedantic -Wconversion -Werror -c "$source" -o "$object" ||
	fail "$source does not compile for $triple"

header=$("$readelf" -h "$object")
printf '%s\n' "$header" | grep -Eq "^ *Class: +$class\$" ||
	fail "not $class: $(printf '%s\n' "$header" | grep Class:)"
printf '%s\n' "$header" | grep -Eq "^ *Machine: +$machine\$" ||
	fail "not $machine: $(printf '%s\n' "$header" | grep Machine:)"
printf '%s\n' "$header" | grep -Eq "^ *OS/ABI: +UNIX - FreeBSD\$" ||
	fail "not a FreeBSD object: $(printf '%s\n' "$header" | grep OS/ABI:)"

# FreeBSD's stdout is the variable __stdoutp.
calls=$("$nm" -u "$object" | awk '{ print $NF }' | LC_ALL=C sort | tr '\n' ' ')
[ "$calls" = "__stdoutp clock_gettime ferror fflush printf " ] ||
	fail "$triple object needs: $calls"
echo "$triple: $class $machine, needs $calls"
