#!/bin/sh
# The install the integration cases share, into UPTIME_MS_PREFIX, as every
# case installs: nothing outside it, whatever the install directories.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
rm -rf "$UPTIME_MS_PREFIX"
install_into "$UPTIME_MS_PREFIX"
