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
# Runs the item against the install in $1 and sets value to what it gave.
item() {
	printf '%s\n' LogType=console "PidFile=$dir/agent.pid" \
	    "Include=$(configuration_dir "$1")/$drop_ins/uptime-ms.conf" >"$dir/agent.conf"
	case $agent in
	zabbix_agentd) echo AllowRoot=1 ;;
	*) echo "ControlSocket=$dir/agent.sock" ;;
	esac >>"$dir/agent.conf"
	line=$("$agent" -t system.uptime.ms -c "$dir/agent.conf" 2>agent.log) ||
		fail "$agent -t: $(cat agent.log)"
	case $line in
	'system.uptime.ms '*' ['[ts]'|'*']') ;;
	*) fail "$agent -t: $line" ;;
	esac
	value=${line##*|}
	value=${value%]}
}

before=$(reading)
item "$UPTIME_MS_PREFIX"
after=$(reading)
between "$value" "$before" "$after" "the uptime $agent gave"

# A figure is the value as it is; anything else, no value.  A row: what the
# stand-in prints, its status, the signal that kills it, the value.
install_standin_into "$temporary/standin"
export STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL
while IFS=: read -r STANDIN_OUTPUT STANDIN_STATUS STANDIN_SIGNAL expected; do
	STANDIN_OUTPUT=$(printf '%b' "$STANDIN_OUTPUT")
	item "$temporary/standin"
	[ "$value" = "$expected" ] ||
		fail "uptime-ms printing '$STANDIN_OUTPUT', status $STANDIN_STATUS${STANDIN_SIGNAL:+, killed by $STANDIN_SIGNAL}: $agent gave '$value', not '$expected'"
done <<ROWS
$(figure_rows)
5000000\n7:0::
ROWS
