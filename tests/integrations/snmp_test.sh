#!/bin/sh
# The installed extend through snmpd, run by the case with its own
# configuration and directories on a free loopback port, over snmpd's TCP
# transport, which the port helpers know; snmpd runs the extend as the
# invoking user.  snmpget reads the row by its numeric OID: Debian ships no
# SNMPv2-SMI, so names do not resolve.  snmpd reads the drop-in from the
# directory Debian's snmpd.conf includes.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need snmpd snmpd
need snmpget snmp

# Where Debian's snmpd reads drop-ins: its snmpd.conf's includeDir below
# /etc; where that file is not this user's to read (it is root's and
# Debian-snmp's), the directory of drop-ins its package makes there.
if [ -r /etc/snmp/snmpd.conf ]; then
	sed -n 's|^[[:space:]]*includeDir[[:space:]]\{1,\}/etc/\([^[:space:]]*\)[[:space:]]*$|\1|p' \
	    /etc/snmp/snmpd.conf >included
else
	need dpkg-query dpkg
	dpkg-query -L snmpd 2>/dev/null | sed -n 's|^/etc/\(.*\.conf\.d\)$|\1|p' >included
fi
[ -s included ] || lacking "Debian's snmpd (install snmpd) includes no directory below /etc"

dir=$temporary
# NET-SNMP-EXTEND-MIB's nsExtendOutput1Line and nsExtendResult of the row
# "uptime-ms": the name's length and characters index the row.
row=9.117.112.116.105.109.101.45.109.115
line_oid=1.3.6.1.4.1.8072.1.3.2.3.1.1.$row
result_oid=1.3.6.1.4.1.8072.1.3.2.3.1.4.$row
community=uptime-ms-test
# The clients read the case's own snmp.conf, and no MIB.
printf 'mibs :\n' >"$dir/snmp.conf"
SNMPCONFPATH=$dir SNMP_PERSISTENT_DIR=$dir/persistent MIBS=''
export SNMPCONFPATH SNMP_PERSISTENT_DIR MIBS

# snmpd with the install in $1 on a port of its own, reading its drop-ins
# as Debian's does.
start_snmpd() {
	port=$(free_port)
	{
		echo "rocommunity $community 127.0.0.1"
		while read -r drop_ins; do
			echo "includeDir $(configuration_dir "$1")/$drop_ins"
		done <included
	} >"$dir/snmpd.conf"
	start_daemon snmpd.log snmpd -f -Lo -C -c "$dir/snmpd.conf" -p "$dir/snmpd.pid" \
	    "tcp:127.0.0.1:$port"
	await_port "$daemon" snmpd.log "$port"
}
# The row as a poller reads it: the line, then the result, a line each.
get() {
	snmpget -v2c -c "$community" -Oqv "tcp:127.0.0.1:$port" "$line_oid" "$result_oid"
}

start_snmpd "$UPTIME_MS_PREFIX"
before=$(reading)
expect 0 save:got empty get
after=$(reading)
{ read -r value && read -r result && ! read -r _; } <got || fail "snmpget: $(cat got)"
[ "$result" = 0 ] || fail "nsExtendResult is $result, not 0"
value=${value#\"}
between "${value%\"}" "$before" "$after" "the uptime snmpd gave"
stop_daemon "$daemon"

# A figure is the line as it is; anything else, an empty line and
# nsExtendResult 1.  snmpd keeps a result for 5 s, so each row has an snmpd
# of its own.  A row: what the stand-in prints, its status, the signal that
# kills it, the line.
runnable
nameable "$runnable"
install_standin_into "$runnable/standin"
export STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL
while IFS=: read -r output STANDIN_STATUS STANDIN_SIGNAL expected; do
	STANDIN_OUTPUT=$(printf '%b' "$output")
	start_snmpd "$runnable/standin"
	result=1
	[ -z "$expected" ] || result=0
	expect 0 "inline:\"$expected\"\n$result\n" empty get
	stop_daemon "$daemon"
done <<ROWS
$(figure_rows)
5000000\n7:0::
5000000 :0::
ROWS
