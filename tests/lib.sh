# shellcheck shell=sh
# SPDX-License-Identifier: BSD-2-Clause
#
# Sourced by every script: the script cases (tests/packaging_test.sh, and the
# integration cases through tests/integrations/common.sh), the integrations'
# checks on FreeBSD (tests/integrations/freebsd_vm.sh, under FreeBSD's sh,
# so only what POSIX gives outside the /proc guards) and
# tests/purge_test.sh.  It gives:
#   fail MESSAGE...        the case fails: "FAIL: MESSAGE", status 1
#   skip MESSAGE...        the case skips: "SKIP: MESSAGE", status 77, the one
#                          status a case skips with
#   lacking MESSAGE...     the case skips for what the machine lacks, MESSAGE;
#                          it fails instead where UPTIME_MS_REQUIRE_TOOLS is
#                          ON, as the ci presets have it
#   need PROGRAM PACKAGE   PROGRAM (a name on PATH, or a path) is here, or
#                          else the case is lacking it, saying which Debian
#                          package has it
#   named CONSUMER         the invoking user has a name and its group too,
#                          which CONSUMER looks up, or else the case is
#                          lacking it
#   given VARIABLE...      fails unless each VARIABLE, a path the case reads,
#                          is given: an empty one is not
#   install_into PREFIX [TREE]
#                          cmake --install of the tree under test (or TREE)
#                          into PREFIX, under the caller's DESTDIR if any;
#                          else under PREFIX/.root, from which what is in
#                          PREFIX is copied to PREFIX, so that nothing goes
#                          outside it, whatever the install directories
#   runnable               sets $runnable: an empty directory of the case's
#                          own below its directory in the build tree,
#                          removed at the end, for what the case installs
#                          and then runs, as nothing runs from the system's
#                          temporary directory, which may be mounted noexec;
#                          the case is lacking where the build tree cannot
#                          run programs
#   runnable_by USER       runnable, where USER, whom a consumer runs what is
#                          there as, can enter it, or else the case is lacking
#   nameable PATH          the case is lacking unless the glue can name PATH,
#                          as it must a prefix it is installed into: letters,
#                          digits and _ . / + - only
#   configuration_dir PREFIX
#                          prints where install_into PREFIX, without a
#                          DESTDIR, put the configuration files: below
#                          PREFIX/.root for an absolute UPTIME_MS_SYSCONFDIR
#                          (dh's /etc), else below PREFIX
#   free_port              prints a loopback TCP port that nothing holds now
#   start_daemon LOG COMMAND...
#                          runs COMMAND, a daemon in its foreground mode, as
#                          the invoking user, in a process group of its own,
#                          stdin /dev/null, stdout and stderr in LOG; sets
#                          $daemon to its process id.  Every process of the
#                          group is stopped when the case ends, however it
#                          ends: exit, HUP, INT, TERM, or killed by CTest
#   stop_daemon PID        stops that daemon now, and waits for it
#   running PID LOG        fails, with LOG, if that daemon has stopped
#   await_port PID LOG PORT
#                          waits until that daemon listens on PORT; fails
#                          with "port PORT is held by another process" when
#                          that is why it cannot, or with LOG if it stopped;
#                          is lacking at once where the loopback interface
#                          is down
#   poll WHAT COMMAND...   runs COMMAND until it succeeds, 20 s at most
#   at_exit FUNCTION       FUNCTION runs when the script ends, however it
#                          ends, after the daemons have stopped and before
#                          $temporary goes, the last one given first: how a
#                          script that changes the machine puts it back
#   expect STATUS STDOUT STDERR COMMAND...
#                          runs COMMAND, which must exit with STATUS and
#                          write, on each stream: empty, nothing; ignore,
#                          anything; inline:TEXT, TEXT exactly, as printf %b
#                          reads it; match:PATTERN, a sh pattern that the
#                          whole of it, without its final line ends, matches;
#                          save:FILE, anything, copied into FILE
#   reading                prints the uptime in milliseconds that $UPTIME_MS,
#                          the program built here, gives, for the readings
#                          taken around what a consumer reports
#   between VALUE BEFORE AFTER WHAT
#                          fails, naming WHAT, unless VALUE is a figure
#                          between the readings BEFORE and AFTER, all in the
#                          same unit
#   plugin_uptime PATTERN PLUGIN...
#                          runs the Nagios plugin between two readings: it
#                          must exit 0 with one line that PATTERN matches and
#                          nothing on standard error, and the uptime of its
#                          performance data lie between the readings
# and these variables:
#   $case_dir              the case's own directory, empty, the working
#                          directory (UPTIME_MS_CASE_DIR; the build tree's)
#   $temporary             a directory of the case's own under the system's
#                          temporary directory, with a short path without
#                          spaces, as sockets need, that every user can
#                          enter; removed at the end.  Nothing is run from
#                          it: see runnable
# Programs are found where Debian installs them, whatever the caller's PATH.

PATH=$PATH:/usr/sbin:/sbin
export PATH

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

skip() {
	echo "SKIP: $*" >&2
	exit 77
}

lacking() {
	[ "${UPTIME_MS_REQUIRE_TOOLS-OFF}" != ON ] || fail "$@"
	skip "$@"
}

need() {
	if [ -x "$1" ] || command -v "$1" >/dev/null 2>&1; then
		return 0
	fi
	lacking "$1 is not installed (Debian: install $2)"
}

named() {
	if ! id -un >/dev/null 2>&1 || ! id -gn >/dev/null 2>&1; then
		lacking "uid $(id -u), gid $(id -g) has no name in the user or group database," \
		    "which $1 looks up: run as a user that has one"
	fi
}

given() {
	for given_name; do
		eval "given_value=\${$given_name-}"
		[ -n "$given_value" ] || fail "$given_name is not given"
	done
}

install_into() {
	if [ -n "${DESTDIR-}" ]; then
		given UPTIME_MS_CMAKE
		[ -n "${2-}" ] || given UPTIME_MS_BUILD_DIR
		"$UPTIME_MS_CMAKE" --install "${2:-$UPTIME_MS_BUILD_DIR}" --config "$UPTIME_MS_CONFIG" \
		    --prefix "$1" >"$case_dir/install.log" 2>&1 ||
			fail "installing into $1: $(cat "$case_dir/install.log")"
		return 0
	fi
	# The installed files name PREFIX, not the DESTDIR, so they work where
	# they are copied to.
	DESTDIR=$1/.root install_into "$@"
	cp -pR "$1/.root$1/." "$1" || fail "copying $1/.root$1 to $1"
	rm -rf "$1/.root$1"
}

runnable_is_here=''
runnable() {
	case $case_dir in
	/*) ;;
	*) fail "runnable: no directory of the case's own (UPTIME_MS_CASE_DIR)" ;;
	esac
	runnable=$case_dir/run
	[ -z "$runnable_is_here" ] || return 0
	rm -rf "$runnable"
	mkdir "$runnable" || fail "cannot make $runnable"
	chmod 755 "$case_dir" "$runnable"
	runnable_is_here=1
	printf '#!/bin/sh\n' >"$runnable/probe"
	chmod 755 "$runnable/probe"
	"$runnable/probe" 2>/dev/null ||
		lacking "the build tree cannot run programs (mounted noexec?): $runnable/probe"
	rm -f "$runnable/probe"
}

runnable_by() {
	runnable
	[ "$1" != "$(id -un 2>/dev/null)" ] || return 0
	# Every directory above it must let others through.
	dir=$runnable
	while [ -n "$dir" ]; do
		[ -n "$(find "$dir/" -maxdepth 0 -perm -0001 2>/dev/null)" ] ||
			lacking "$1, whom the consumer runs the installed files as, cannot enter $dir:" \
			    "build below directories that every user can enter"
		dir=${dir%/*}
	done
}

nameable() {
	case $1 in
	*[!A-Za-z0-9_./+-]*)
		lacking "the glue cannot name $1, where this case installs it, below the build" \
		    "directory: build in a directory whose path has letters, digits and _ . / + - only"
		;;
	esac
}

configuration_dir() {
	case $UPTIME_MS_SYSCONFDIR in
	/*) echo "$1/.root$UPTIME_MS_SYSCONFDIR" ;;
	*) echo "$1/$UPTIME_MS_SYSCONFDIR" ;;
	esac
}

# A loopback interface that is down has no local route to 127.0.0.1.  Where
# the kernel does not list its routes so, the daemon's own words say.
loopback() {
	[ -r /proc/net/fib_trie ] || return 0
	grep -q '127\.0\.0\.1' /proc/net/fib_trie 2>/dev/null ||
		lacking "the loopback interface is down (a network namespace without it?):" \
		    "no daemon can be reached on a loopback port"
}

# Below the range the kernel hands out for outgoing connections, so that no
# connection takes it meanwhile; at random, so that two suites at once do not
# pick the same one.
given_ports=''
free_port() {
	low=10000 high=32767
	if read -r first last </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null; then
		if [ "$first" -gt 11000 ]; then
			high=$((first - 1))
		else
			low=$((last + 1)) high=65535
		fi
	fi
	tries=100
	while [ "$tries" -gt 0 ]; do
		tries=$((tries - 1))
		random=$(od -An -N4 -tu4 /dev/urandom | tr -d ' \n')
		[ -n "$random" ] || fail "cannot read /dev/urandom"
		port=$((low + random % (high - low + 1)))
		case " $given_ports " in *" $port "*) continue ;; esac
		hex=$(printf '%04X' "$port")
		# Any socket on it, listening or not, would keep a daemon from it.
		if [ -r /proc/net/tcp ] &&
		    awk -v port="$hex" 'FNR > 1 { sub(/.*:/, "", $2); if ($2 == port) found = 1 }
			END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null; then
			continue
		fi
		given_ports="$given_ports $port"
		echo "$port"
		return 0
	done
	fail "no free loopback port found"
}

# The daemons are listed for a watcher, which stops them and removes
# $temporary if the case is killed outright.  It is nobody's child, or
# CTest, which kills a case that runs out of time and its descendants with
# SIGKILL, would kill it too and leave $temporary behind.
daemons=''
watcher=''
start_daemon() {
	log=$1
	shift
	if [ -z "$watcher" ]; then
		: >"$temporary/daemons"
		(
			sh -c '
				trap "" HUP INT
				while kill -0 "$1" 2>/dev/null; do
					sleep 1
				done
				while read -r group; do
					kill -KILL "-$group" 2>/dev/null || :
				done <"$2/daemons"
				rm -rf "$2"
			' watcher "$$" "$temporary" </dev/null >/dev/null 2>&1 &
			echo "$!" >"$temporary/watcher"
		)
		read -r watcher <"$temporary/watcher"
	fi
	if command -v setsid >/dev/null 2>&1; then
		setsid "$@" </dev/null >"$log" 2>&1 &
	else
		"$@" </dev/null >"$log" 2>&1 &
	fi
	daemon=$!
	eval "daemon_command_$daemon=\${1##*/}"
	daemons="$daemons $daemon"
	echo "$daemon" >>"$temporary/daemons"
}

# TERM to the group, KILL after 5 s to what is left of it.
stop_daemon() {
	kill -TERM "-$1" 2>/dev/null || kill -TERM "$1" 2>/dev/null || :
	(
		sleep 5
		kill -KILL "-$1" 2>/dev/null || kill -KILL "$1" 2>/dev/null || :
	) </dev/null >/dev/null 2>&1 &
	timer=$!
	wait "$1" 2>/dev/null || :
	kill -KILL "-$1" 2>/dev/null || :
	kill "$timer" 2>/dev/null || :
	wait "$timer" 2>/dev/null || :
	remaining=''
	for pid in $daemons; do
		[ "$pid" = "$1" ] || remaining="$remaining $pid"
	done
	daemons=$remaining
	# The watcher must not signal a group whose id may since be another's.
	# shellcheck disable=SC2086 # one id a line
	printf '%s\n' $daemons >"$temporary/daemons"
	return 0
}

# The daemon's own words, for a port it could not bind.
port_held_in() {
	grep -qi -e 'address already in use' -e 'EADDRINUSE' "$1" 2>/dev/null
}

running() {
	if kill -0 "$1" 2>/dev/null; then
		stat=R
		[ ! -r "/proc/$1/stat" ] || read -r stat 2>/dev/null <"/proc/$1/stat" || :
		case ${stat##*") "} in Z*) ;; *) return 0 ;; esac
	fi
	command='the daemon'
	eval "command=\${daemon_command_$1-\$command}"
	fail "$command stopped: $(cat "$2")"
}

# The inodes of the sockets that listen on port $1.
listening_inodes() {
	awk -v port="$(printf '%04X' "$1")" \
	    'FNR > 1 && $4 == "0A" { sub(/.*:/, "", $2); if ($2 == port) print $10 }' \
	    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# The inodes of the sockets the processes of group $1 hold.
group_sockets() {
	for stat in /proc/[0-9]*/stat; do
		read -r line 2>/dev/null <"$stat" || continue
		# shellcheck disable=SC2086 # the fields after the command's name
		set -- "$1" ${line##*") "}
		[ "$4" = "$1" ] || continue
		dir=${stat%/stat}/fd
		for fd in "$dir"/*; do
			link=$(readlink "$fd" 2>/dev/null) || continue
			case $link in socket:\[*\]) link=${link#socket:\[} && echo "${link%\]}" ;; esac
		done
	done
}

await_port() {
	loopback
	tries=200
	while :; do
		if port_held_in "$2"; then
			fail "port $3 is held by another process: $(cat "$2")"
		fi
		running "$1" "$2"
		if [ ! -r /proc/net/tcp ]; then
			return 0
		fi
		held=$(listening_inodes "$3")
		if [ -n "$held" ]; then
			mine=$(group_sockets "$1")
			for inode in $held; do
				printf '%s\n' "$mine" | grep -qx "$inode" ||
					fail "port $3 is held by another process"
			done
			return 0
		fi
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || fail "the daemon does not listen on port $3 within 20 seconds: $(cat "$2")"
		sleep 0.1
	done
}

poll() {
	what=$1
	shift
	tries=200
	until "$@"; do
		tries=$((tries - 1))
		[ "$tries" -gt 0 ] || fail "$what: not within 20 seconds"
		sleep 0.1
	done
}

exit_functions=''
at_exit() {
	exit_functions="$1 $exit_functions"
}

# Each stream as expect's STDOUT or STDERR says: $1 its name, $2 what is
# expected, $3 its file.  The names are expect's own, as sh has no locals.
expected_stream() {
	case $2 in
	ignore) ;;
	empty) [ ! -s "$3" ] || fail "$expect_command: $1 is not empty: $(cat "$3")" ;;
	inline:*)
		printf '%b' "${2#inline:}" >"$3.expected"
		cmp -s "$3.expected" "$3" ||
			fail "$expect_command: $1 is '$(cat "$3")', not '$(cat "$3.expected")'"
		;;
	match:*)
		expect_got=$(cat "$3")
		# shellcheck disable=SC2254 # a pattern
		case $expect_got in
		${2#match:}) ;;
		*) fail "$expect_command: $1 is '$expect_got', not like '${2#match:}'" ;;
		esac
		;;
	save:*) cp "$3" "${2#save:}" ;;
	*) fail "expect: $2 is not empty, ignore, inline:, match: or save:" ;;
	esac
}

expect() {
	expect_status=$1 expect_stdout=$2 expect_stderr=$3
	shift 3
	expect_command=$*
	# Its own files: a case may run some at once, in the background.
	expect_streams=$(mktemp -d "$temporary/expect.XXXXXX") || fail "mktemp -d in $temporary"
	# So that a script under set -e, as purge_test.sh is, reaches the check.
	expect_got=0
	"$@" >"$expect_streams/stdout" 2>"$expect_streams/stderr" || expect_got=$?
	[ "$expect_got" = "$expect_status" ] || fail "$expect_command: status $expect_got, not" \
	    "$expect_status: $(cat "$expect_streams/stdout" "$expect_streams/stderr")"
	expected_stream stdout "$expect_stdout" "$expect_streams/stdout"
	expected_stream stderr "$expect_stderr" "$expect_streams/stderr"
	rm -rf "$expect_streams"
}

reading() {
	ms=$("$UPTIME_MS") || fail "uptime-ms failed"
	case $ms in '' | 0* | *[!0-9]*) fail "uptime-ms printed '$ms'" ;; esac
	echo "$ms"
}

between() {
	case $1 in '' | *[!0-9]*) fail "$4: '$1' is not a figure" ;; esac
	if [ "$1" -lt "$2" ] || [ "$1" -gt "$3" ]; then
		fail "$4: $1 is not between $2 and $3"
	fi
}

plugin_uptime() {
	plugin_pattern=$1
	shift
	before=$(reading)
	expect 0 save:"$temporary/plugin.line" empty "$@"
	after=$(reading)
	expect 0 "match:$plugin_pattern" empty cat "$temporary/plugin.line"
	value=$(cat "$temporary/plugin.line")
	value=${value##*"'uptime'="}
	between "${value%%s*}" $((before / 1000)) $((after / 1000)) "the plugin's uptime"
}

cleanup() {
	status=$?
	for pid in $daemons; do
		stop_daemon "$pid"
	done
	for function in $exit_functions; do
		"$function" || :
	done
	[ -z "$watcher" ] || kill "$watcher" 2>/dev/null || :
	rm -rf "$temporary"
	[ -z "$runnable_is_here" ] || rm -rf "$runnable"
	exit "$status"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# TMPDIR if it is a plain path, as sockets and some consumers need.
case ${TMPDIR-} in
/*) case $TMPDIR in *[!A-Za-z0-9_./+-]*) system_temporary=/tmp ;; *) system_temporary=$TMPDIR ;; esac ;;
*) system_temporary=/tmp ;;
esac
temporary=$(mktemp -d "$system_temporary/uptime-ms.XXXXXX") || fail "mktemp -d in $system_temporary"
chmod 755 "$temporary"

case_dir=${UPTIME_MS_CASE_DIR-}
if [ -n "$case_dir" ]; then
	rm -rf "$case_dir"
	mkdir -p "$case_dir" || fail "cannot make $case_dir"
	cd "$case_dir" || fail "cannot enter $case_dir"
fi
