# shellcheck shell=sh
# What every maintainer script shares; packaging/CMakeLists.txt puts it in
# each, in place of the line that sources it.  DPKG_ROOT is the root dpkg
# installs into, where it was told to run the scripts outside it; daemons
# are told only when they run on this system, not in another root.
root=${DPKG_ROOT-}
timer=uptime-ms-prometheus.timer

# A removal keeps here the links the README has the operator make, for the
# next install to put back, as deb-systemd-helper keeps a unit's enabled
# state; a purge forgets them.
kept=$root/var/lib/uptime-ms/links

# each_link COMMAND: COMMAND LINK FILE SERVICE ACTION for each link that
# turns a plugin on and that a removal puts aside: the link, the package's
# file it points at, the daemon that reads it and how that daemon reads its
# plugins again (integrations/consumers.cmake's removal column).
each_link() {
@UPTIME_MS_LINKS@
}

# tell SERVICE ACTION: the daemon, if it runs, reloads or restarts, through
# the system's own tool: Debian's honours the local policy, under any init;
# elsewhere, systemd's.  Where the policy refuses (as in containers and
# chroots) or the action fails, the operator is told which to restart, on
# a line of its own.
tell() {
	[ -z "$root" ] || return 0
	if command -v invoke-rc.d >/dev/null 2>&1; then
		told=0
		invoke-rc.d --quiet --disclose-deny "$1" status >/dev/null 2>&1 || told=$?
		case $told in
		0) invoke-rc.d --quiet --disclose-deny "$1" "$2" >/dev/null 2>&1 || told=$? ;;
		101) ;;
		*) return 0 ;;
		esac
		[ "$told" -eq 0 ] ||
			echo "uptime-ms: invoke-rc.d could not $2 $1: if it runs, $2 it (service $1 $2)" >&2
	elif [ -d /run/systemd/system ]; then
		@UPTIME_MS_TRY_RELOAD@ "$1.service" >/dev/null 2>&1 || :
	fi
}
