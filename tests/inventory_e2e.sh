#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A site of two VLANs read by one Prometheus, in network namespaces made
# and removed here:
#
#   ns prom  10.72.1.1 on b1, 10.72.2.1 on b2: Prometheus, scraping both boxes
#   b1 (VLAN 1): ns box1 10.72.1.2, ns cams1 10.72.1.3 (fakecam: V1A, V1B, V1C)
#   b2 (VLAN 2): ns box2 10.72.2.2, ns cams2 10.72.2.3 (fakecam: V2A, V2B)
#                box2 also 10.72.1.4 on b1, as a trunk port's sub-interface
#
# Each box runs "vantrel-cli list --watch --format prom --output" into a
# folder of its own and node_exporter's textfile collector reads it through
# a link, as vantrel-inventory.service arranges. The queries are the
# README's: the count finds every camera once although box2 sees VLAN 1
# too, and once VLAN 2's cameras stop, its alert finds them down.
# Usage: inventory_e2e.sh VANTREL_CLI FAKECAM README
set -euo pipefail
cli=$1
fakecam=$2
readme=$3
for tool in prometheus prometheus-node-exporter; do
    command -v "$tool" >/dev/null ||
        { echo "inventory_e2e: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
if [ "$(id -u)" -ne 0 ] || ! ip netns add "vi$$-prom" 2>/dev/null; then
    echo "inventory_e2e: cannot make network namespaces here (needs root); skipping" >&2
    exit 77
fi
made=("vi$$-prom")
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
    for ns in "${made[@]}"; do
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -n "$pids" ] && kill $pids 2>/dev/null || true
    done
    for ns in "${made[@]}"; do
        for _ in $(seq 50); do [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break; sleep 0.1; done
        pids=$(ip netns pids "$ns" 2>/dev/null || true)
        [ -n "$pids" ] && kill -9 $pids 2>/dev/null || true
        ip netns del "$ns" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

prom=vi$$-prom
for name in box1 cams1 box2 cams2; do
    ip netns add "vi$$-$name"
    made+=("vi$$-$name")
done
inside() { local ns=$1; shift; ip netns exec "vi$$-$ns" "$@"; }
for ns in prom box1 cams1 box2 cams2; do
    inside "$ns" ip link set lo up
done
# join NS LINK BRIDGE ADDRESS: a veth from the namespace to a bridge in prom's.
join() {
    ip -n "$prom" link add "$1-$2" type veth peer name "$2" netns "vi$$-$1"
    ip -n "$prom" link set "$1-$2" master "$3" up
    ip -n "vi$$-$1" addr add "$4" dev "$2"
    ip -n "vi$$-$1" link set "$2" up
}
for bridge in b1 b2; do
    ip -n "$prom" link add "$bridge" type bridge
    ip -n "$prom" link set "$bridge" up
done
ip -n "$prom" addr add 10.72.1.1/24 dev b1
ip -n "$prom" addr add 10.72.2.1/24 dev b2
join box1 eth0 b1 10.72.1.2/24
join cams1 eth0 b1 10.72.1.3/24
join box2 eth0 b2 10.72.2.2/24
join box2 eth1 b1 10.72.1.4/24
join cams2 eth0 b2 10.72.2.3/24

camera() { echo "id=$1,name=$2,ip=$3,mask=255.255.255.0,gateway=${3%.*}.1,dns=${3%.*}.1"; }
inside cams1 "$fakecam" --camera "$(camera V1A Door 10.72.1.10)" \
    --camera "$(camera V1B Gate 10.72.1.11)" --camera "$(camera V1C Dock 10.72.1.12)" \
    >"$work/cams1.log" 2>&1 &
ip netns exec "vi$$-cams2" "$fakecam" --camera "$(camera V2A Hall 10.72.2.10)" \
    --camera "$(camera V2B Yard 10.72.2.11)" >"$work/cams2.log" 2>&1 &
cams2=$!

# Each box: the inventory in its own folder, linked into the collector's,
# written by a user with no privilege (a copy of the program: the build's
# folder may be one only root can enter).
install -m 755 "$cli" "$work/vantrel-cli"
# So too a sanitizer's suppressions, which it must read as it starts.
for var in LSAN_OPTIONS TSAN_OPTIONS; do
    if [[ ${!var:-} =~ suppressions=([^:]+) ]]; then
        install -m 644 "${BASH_REMATCH[1]}" "$work/$var.supp"
        export "$var=${!var/${BASH_REMATCH[1]}/$work/$var.supp}"
    fi
done
for box in box1 box2; do
    mkdir -p "$work/$box/run" "$work/$box/textfile"
    chmod 755 "$work/$box" "$work/$box/run" "$work/$box/textfile"
    ln -s "$work/$box/run/vantrel.prom" "$work/$box/textfile/vantrel.prom"
    chown nobody "$work/$box/run"
    inside "$box" setpriv --reuid=nobody --regid=nogroup --clear-groups \
        "$work/vantrel-cli" list --watch --format prom --output "$work/$box/run/vantrel.prom" \
        >"$work/$box.out" 2>"$work/$box.err" &
    address=$([ "$box" = box1 ] && echo 10.72.1.2 || echo 10.72.2.2)
    inside "$box" prometheus-node-exporter --collector.disable-defaults --collector.textfile \
        --collector.textfile.directory="$work/$box/textfile" \
        --web.listen-address="$address:9100" >"$work/$box-exporter.log" 2>&1 &
done

cat >"$work/prometheus.yml" <<'YAML'
global:
  scrape_interval: 1s
  evaluation_interval: 1s
scrape_configs:
  - job_name: vantrel
    static_configs:
      - targets: ["10.72.1.2:9100", "10.72.2.2:9100"]
YAML
inside prom prometheus --config.file="$work/prometheus.yml" --storage.tsdb.path="$work/tsdb" \
    --web.listen-address=127.0.0.1:9090 >"$work/prometheus.log" 2>&1 &

# The README's query and alert, as a site would use them.
queries=$(python3 - "$readme" "$work/rules.yml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
section = text.split("## More than one network", 1)[1].split("\n## ", 1)[0]
count = re.search(r"```promql\n(.+?)\n```", section, re.S).group(1).strip()
rules = re.search(r"```yaml\n(.+?)\n```", section, re.S).group(1)
alert = re.search(r"^\s*expr: (.+)$", rules, re.M).group(1).strip()
open(sys.argv[2], "w").write(rules + "\n")
print(count)
print(alert)
PY
)
count_query=$(sed -n 1p <<<"$queries")
alert_query=$(sed -n 2p <<<"$queries")
[ -n "$count_query" ] && [ -n "$alert_query" ] || fail "the README holds no query or alert"
promtool check rules "$work/rules.yml" >/dev/null || fail "the README's alert rule: $(cat "$work/rules.yml")"

# query PROMQL: the result's samples, "labels value" a line, sorted.
query() {
    inside prom python3 - "$1" <<'PY'
import json, sys, urllib.parse, urllib.request
url = "http://127.0.0.1:9090/api/v1/query?" + urllib.parse.urlencode({"query": sys.argv[1]})
try:
    answer = json.load(urllib.request.urlopen(url, timeout=5))
except OSError:
    sys.exit(0)  # not up yet
for sample in sorted(answer["data"]["result"], key=lambda s: sorted(s["metric"].items())):
    labels = ",".join(f"{k}={v}" for k, v in sorted(sample["metric"].items())
                      if k not in ("instance", "job"))
    print(labels, sample["value"][1])
PY
}
# until PROMQL EXPECTED WHAT: waits up to a minute for the answer.
until_answer() {
    local answer=""
    for _ in $(seq 600); do
        answer=$(query "$1")
        [ "$answer" = "$2" ] && return 0
        sleep 0.1
    done
    fail "$3: '$1' answered '$answer', not '$2'; box1: $(cat "$work/box1.err") box2: $(cat "$work/box2.err")"
}

until_answer 'count(vantrel_camera_up == 1)' " 8" "VLAN 1's three twice (box2 is on it too), VLAN 2's two"
until_answer "$count_query" " 5" "the README's count, each camera once"
until_answer 'sum by (id) (vantrel_camera_up{id=~"V2.*"})' $'id=V2A 1\nid=V2B 1' "VLAN 2"
[ "$(query "$alert_query")" = "" ] || fail "the alert fires with every camera up: $(query "$alert_query")"
until_answer 'count(vantrel_camera_info{name="Door",ip="10.72.1.10"})' " 2" "the info labels"
echo "Prometheus counts the site's 5 cameras once each, from two boxes (${SECONDS} s)"

kill "$cams2"
until_answer "$alert_query" $'id=V2A 0\nid=V2B 0' "the README's alert, VLAN 2 stopped"
until_answer "$count_query" " 3" "VLAN 1 still up"
echo "VLAN 2's cameras stopped: the alert finds them down (${SECONDS} s)"
