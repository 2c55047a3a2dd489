# Sourced by each case.  From the case's ENVIRONMENT: UPTIME_MS, the program
# built here; UPTIME_MS_PREFIX, the shared install; UPTIME_MS_CMAKE,
# UPTIME_MS_BUILD_DIR and UPTIME_MS_CONFIG, to install again; the install
# directories relative to a prefix; UPTIME_MS_STANDIN; UPTIME_MS_CASE_DIR, the
# case's own directory; UPTIME_MS_REQUIRE_CONSUMERS.
set -u
umask 022

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# A consumer that is not here skips the case, unless consumers are required.
need() {
	program=$1 package=$2
	[ -x "$program" ] || command -v "$program" >/dev/null 2>&1 && return
	if [ "$UPTIME_MS_REQUIRE_CONSUMERS" = ON ]; then
		fail "$program is not installed (Debian: install $package)"
	fi
	echo "SKIP: $program is not installed (Debian: install $package)"
	exit 77
}

# The daemons a case started, stopped however it ends.
daemons=''
temporary=''
cleanup() {
	for pid in $daemons; do
		kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
	done
	[ -z "$temporary" ] || rm -rf "$temporary"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

rm -rf "$UPTIME_MS_CASE_DIR"
mkdir -p "$UPTIME_MS_CASE_DIR"
cd "$UPTIME_MS_CASE_DIR" || exit 1

# Makes $temporary, a directory under /tmp that every user can enter, for
# what a consumer runs as another user (the case's own directory may lie
# under one that user cannot enter), and for sockets, whose paths are short.
make_temporary() {
	temporary=$(mktemp -d /tmp/uptime-ms-integration.XXXXXX) || fail "mktemp"
	chmod 755 "$temporary"
}

install_into() {
	"$UPTIME_MS_CMAKE" --install "$UPTIME_MS_BUILD_DIR" --config "$UPTIME_MS_CONFIG" \
	    --prefix "$1" >"$UPTIME_MS_CASE_DIR/install.log" 2>&1 ||
		fail "installing into $1: $(cat "$UPTIME_MS_CASE_DIR/install.log")"
}

# An install into $1 whose uptime-ms is the stand-in.
install_standin_into() {
	install_into "$1"
	cp "$UPTIME_MS_STANDIN" "$1/$UPTIME_MS_BINDIR/uptime-ms"
	chmod 755 "$1/$UPTIME_MS_BINDIR/uptime-ms"
}

# The uptime in milliseconds from the program built here, for the readings
# taken around what a consumer reports.
reading() {
	ms=$("$UPTIME_MS") || fail "uptime-ms failed"
	case $ms in '' | 0* | *[!0-9]*) fail "uptime-ms printed '$ms'" ;; esac
	echo "$ms"
}

# VALUE lies between the readings BEFORE and AFTER, all in the same unit.
between() {
	case $1 in '' | *[!0-9]*) fail "$4: '$1' is not a figure" ;; esac
	if [ "$1" -lt "$2" ] || [ "$1" -gt "$3" ]; then
		fail "$4: $1 is not between $2 and $3"
	fi
}

# Runs a command until it succeeds, for 20 seconds at most.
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
