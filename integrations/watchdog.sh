# shellcheck shell=sh
# Pasted into the scripts that run uptime-ms under a bound, at install time.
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
