# shellcheck shell=sh
# Sourced by each integration case, after tests/lib.sh (fail, skip, need,
# install_into, free_port, start_daemon, await_port, poll, expect, reading,
# between, $case_dir, $temporary: see its comment).  From the case's
# ENVIRONMENT, each case given only what it reads: UPTIME_MS, the program built here;
# UPTIME_MS_PREFIX, the shared install; UPTIME_MS_STANDIN; the install
# directories relative to a prefix (UPTIME_MS_BINDIR and the like).
# shellcheck source=../lib.sh source-path=SCRIPTDIR
. "$(dirname "$0")/../lib.sh"
set -u
umask 022
# The shared install, where a case reads it, is named by its glue.
if [ -n "${UPTIME_MS_PREFIX+set}" ]; then
	given UPTIME_MS_PREFIX
	nameable "$UPTIME_MS_PREFIX"
fi

# An install into $1 whose uptime-ms is the stand-in.
install_standin_into() {
	install_into "$1"
	cp "$UPTIME_MS_STANDIN" "$1/$UPTIME_MS_BINDIR/uptime-ms"
	chmod 755 "$1/$UPTIME_MS_BINDIR/uptime-ms"
}

# The rows a consumer that takes 1 to 18 digits with no leading zero is held
# to, a line each: what the stand-in prints (as printf %b reads it), its
# status, the signal that kills it, and the figure taken (none: no value).
# Each case adds the output of two lines its own consumer could misread.
figure_rows() {
	cat <<'ROWS'
123456789012345678:0::123456789012345678
1000:0::1000
5000000:1::
5000000:0:SEGV:
:0::
0000:0::
05000000:0::
abc:0::
1234567890123456789:0::
1234567890123456789012:0::
ROWS
}

# The process $1 still runs: it has not ended, and is not left only for its
# parent to reap, which the init of a container may never do; where there is
# no /proc, kill cannot tell a zombie apart.
alive() {
	kill -0 "$1" 2>/dev/null || return 1
	if [ -r "/proc/$1/stat" ] && read -r alive_stat 2>/dev/null <"/proc/$1/stat"; then
		case ${alive_stat##*") "} in Z*) return 1 ;; esac
	fi
	return 0
}

# The process $1 does not run; one that still does is killed.
gone() {
	alive "$1" || return 0
	kill -KILL "$1" 2>/dev/null
	return 1
}
