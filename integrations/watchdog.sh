# shellcheck shell=sh
# Pasted into the scripts that run uptime-ms under a bound, at install time:
# the one statement of the bound, and the one test of a figure.
# bounded SECONDS: uptime-ms's output in $ms, its run bounded by timeout(1),
# on FreeBSD and in coreutils alike the one process the bound costs, which
# ends with uptime-ms.  A second after SIGTERM comes SIGKILL, for an
# uptime-ms that ignores the first or is stopped.  Status 0; 124 when the
# bound ran out (coreutils ends 137 when it had to kill, FreeBSD 124); 2
# without timeout(1) on the PATH; 1 when uptime-ms failed.
# shellcheck disable=SC2034 # the caller reads ms
bounded() {
	command -v timeout >/dev/null 2>&1 || return 2
	# The shell's own report of a killed watchdog ("Killed") is not the
	# caller's to see; timeout's and uptime-ms's errors are.
	{ ms=$(timeout -k 1 "$1" '@UPTIME_MS@' 2>&3); } 3>&2 2>/dev/null
	case $? in
	0) ;;
	124 | 137) return 124 ;;
	*) return 1 ;;
	esac
}

# figure SECONDS: bounded, and then a figure in $ms, as uptime-ms prints
# the uptime: 1 to @UPTIME_MS_FIGURE_DIGITS@ digits, no leading zero.  uptime-ms
# prints 0000 when it cannot read the clock, which is no figure.  Status as
# bounded's; 3 when uptime-ms printed no figure.
figure() {
	bounded "$1" || return
	case $ms in
	'' | 0* | *[!0-9]*) return 3 ;;
	esac
	# shellcheck disable=SC2170 # a number once installed
	[ "${#ms}" -le @UPTIME_MS_FIGURE_DIGITS@ ] || return 3
}
