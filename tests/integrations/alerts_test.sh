#!/bin/sh
# The README's Prometheus alerts, as promtool's rule tests evaluate them: the
# first fires for a file the writer no longer writes, the second for one it
# left without a sample, and neither for a host whose sample is fresh.
# shellcheck source=common.sh source-path=SCRIPTDIR
. "$(dirname "$0")/common.sh"
need promtool prometheus

# shellcheck disable=SC2016 # the README's fence, not an expansion
sed -n '/^```promql$/,/^```$/p' "$UPTIME_MS_README" | sed '1d;$d' >alerts
[ "$(wc -l <alerts)" -eq 2 ] || fail "the README gives not two alerts: $(cat alerts)"
{
	echo 'groups:'
	echo '- name: uptime-ms'
	echo '  rules:'
	for name in Stale NoSample; do
		read -r expr
		case $expr in *"'"*) fail "an alert has a quote, which the rules file cannot take: $expr" ;; esac
		echo "  - alert: $name"
		echo "    expr: '$expr'"
	done <alerts
} >rules.yml
# A minute apart: fresh, written until 3 minutes in, and fresh without a
# sample; the collector's directory, as the exporter labels its files.
file=$UPTIME_MS_PROMETHEUS_TEXTFILE_DIR/$UPTIME_MS_PROMETHEUS_FILE
cat >test.yml <<EOF_TEST
rule_files: [rules.yml]
evaluation_interval: 1m
tests:
- interval: 1m
  input_series:
  - series: 'node_textfile_mtime_seconds{instance="fresh",file="$file"}'
    values: '0 60 120 180 240 300 360 420'
  - series: '$UPTIME_MS_PROMETHEUS_METRIC{instance="fresh"}'
    values: '100 160 220 280 340 400 460 520'
  - series: 'node_textfile_mtime_seconds{instance="stopped",file="$file"}'
    values: '0 60 120 180 180 180 180 180'
  - series: '$UPTIME_MS_PROMETHEUS_METRIC{instance="stopped"}'
    values: '100 160 220 280 280 280 280 280'
  - series: 'node_textfile_mtime_seconds{instance="unsampled",file="$file"}'
    values: '0 60 120 180 240 300 360 420'
  alert_rule_test:
  - eval_time: 6m
    alertname: Stale
    exp_alerts: []
  - eval_time: 7m
    alertname: Stale
    exp_alerts:
    - exp_labels: {instance: stopped, file: '$file'}
  - eval_time: 7m
    alertname: NoSample
    exp_alerts:
    - exp_labels: {instance: unsampled, file: '$file'}
EOF_TEST
expect 0 ignore ignore promtool check rules rules.yml
expect 0 ignore ignore promtool test rules test.yml
