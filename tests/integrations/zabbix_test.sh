#!/bin/sh
# The installed UserParameter file in the agent's own test mode: zabbix_agentd
# or zabbix_agent2, as UPTIME_MS_VARIANT (agentd, agent2) says.  The agent
# reads what the item's shell writes to stdout and stderr alike.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
agent=zabbix_$UPTIME_MS_VARIANT
case $UPTIME_MS_VARIANT in
agentd) need "$agent" zabbix-agent && drop_ins=$UPTIME_MS_ZABBIX_AGENTD_DIR ;;
*) need "$agent" zabbix-agent2 && drop_ins=$UPTIME_MS_ZABBIX_AGENT2_DIR ;;
esac

dir=$temporary
# The agent's configuration, which includes the item of the install in $1.
configure() {
	printf '%s\n' LogType=console "PidFile=$dir/agent.pid" \
	    "Include=$(configuration_dir "$1")/$drop_ins/uptime-ms.conf" >"$dir/agent.conf"
	case $agent in
	zabbix_agentd) echo AllowRoot=1 ;;
	*) echo "ControlSocket=$dir/agent.sock" ;;
	esac >>"$dir/agent.conf"
}
# The item's line in test mode, for a value that is a pattern: its name,
# the padding, the type (text, or string for agent 2) and the value.
line() {
	echo "match:system.uptime.ms * [[][ts]|$1]"
}

configure "$UPTIME_MS_PREFIX"
before=$(reading)
expect 0 save:item empty "$agent" -t system.uptime.ms -c "$dir/agent.conf"
after=$(reading)
expect 0 "$(line '*')" empty cat item
value=$(cat item)
value=${value##*|}
between "${value%]}" "$before" "$after" "the uptime $agent gave"

# A figure is the value as it is; anything else, no value.  A row: what the
# stand-in prints, its status, the signal that kills it, the value.
runnable
nameable "$runnable"
install_standin_into "$runnable/standin"
configure "$runnable/standin"
while IFS=: read -r output status signal expected; do
	expect 0 "$(line "$expected")" empty env STANDIN_OUTPUT="$(printf '%b' "$output")" \
	    STANDIN_STATUS="$status" STANDIN_SIGNAL="$signal" "$agent" -t system.uptime.ms -c "$dir/agent.conf"
done <<ROWS
$(figure_rows)
5000000\n7:0::
ROWS
