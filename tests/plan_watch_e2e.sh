#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A site set up as its cameras are powered, inside the test LAN (run
# through tests/testlan.sh): "set-network --plan --watch" is started with
# one camera of three powered, sets each up the moment it first answers,
# leaves alone a camera the plan does not name and one set earlier that
# restarts, and ends by itself; run again, it sends nothing.
# Its event stream is held to what vantrel-cli(1) documents.
# Usage: plan_watch_e2e.sh VANTREL_CLI FAKECAM MANUAL
set -euo pipefail
cli=$1
fakecam=$2
manual=$3
# shellcheck source=tests/cli_e2e_common.sh
source "$(dirname "$0")/cli_e2e_common.sh"
export VANTREL_PASSWORD=pw
factory=ip=192.168.1.10,mask=255.255.255.0,gateway=192.168.1.1,dns=192.168.1.1,password=pw
power() {  # power NAMESPACE LOG CAMERA...: a fakecam with these cameras, answering
    local ns=$1 log=$2
    shift 2
    local cameras=()
    for camera in "$@"; do cameras+=(--camera "$camera"); done
    ip netns exec "$ns" "$fakecam" "${cameras[@]}" >"$work/$log" &
    pids+=($!)
    wait_for "$work/$log" "cameras on UDP port"
}
# Ends a watch as Ctrl+C does; it must exit 130.
interrupt() {  # interrupt PID WHAT
    kill -INT "$1"
    set +e
    wait "$1"
    status=$?
    set -e
    [ "$status" -eq 130 ] || fail "Ctrl+C ended $2 with $status: $(cat "$work/err")"
}
# Requests go out as broadcasts: a camera's own simulator applies each once.
sets() { cat "$work"/cam-*.log | grep -c "recv set-network id=$1 ip=" || true; }

cat >"$work/plan.csv" <<'CSV'
id,ip,mask,gateway,dns
NEW1,10.71.1.50,255.255.255.0,10.71.1.1,10.71.1.1
NEW2,10.71.1.51,255.255.255.0,10.71.1.1,10.71.1.1
NEW3,10.71.2.50,255.255.255.0,10.71.2.1,10.71.2.1
CSV

# What the watch cannot do is told before anything is sent.
run set-network NEW1 --ip 10.71.1.50 --watch
expect_status 2 "--watch without a plan"
run set-network --plan "$work/plan.csv" --watch --dry-run
expect_status 2 "--watch with --dry-run"
printf 'id,ip\nNEW5,10.71.2.1\n' >"$work/own.csv"
run set-network --plan "$work/own.csv" --watch --rounds 1
expect_status 2 "a plan that gives a camera still to come this computer's address"
grep -qx "vantrel-cli: $work/own.csv:2: NEW5: 10.71.2.1 is this computer's own address" \
    "$work/err" || fail "$(cat "$work/err")"

# Only NEW1 is powered, beside a camera the plan does not name.
power "$TESTLAN_CAM_A_NS" cam-a.log "id=NEW1,name=Door,$factory" "id=OLD9,name=Yard,$factory"
"$cli" set-network --plan "$work/plan.csv" --watch --format jsonl --report "$work/report.csv" \
    >"$work/watch.out" 2>"$work/watch.err" &
watch=$!
pids+=("$watch")
changed() { wait_for "$work/watch.out" "\"event\":\"changed\",\"id\":\"$1\"" 300; }
changed NEW1
grep -q "NEW2\|NEW3" "$work/cam-a.log" && fail "a camera not yet powered was named"

# The installer powers NEW2, then NEW3; NEW1 restarts on its factory address.
power "$TESTLAN_CAM_B_NS" cam-b.log "id=NEW2,name=Hall,$factory"
cam_b=${pids[-1]}
changed NEW2
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
power "$TESTLAN_CAM_A_NS" cam-a2.log "id=NEW1,name=Door,$factory" "id=OLD9,name=Yard,$factory"
power "$TESTLAN_CAM_X_NS" cam-x.log "id=NEW3,name=Bay,$factory"
set +e
timeout 120 tail --pid="$watch" -f /dev/null
wait "$watch"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the watch ended with $status: $(cat "$work/watch.err")"
[ "$(sets NEW1)" -eq 1 ] || fail "NEW1 got $(sets NEW1) requests, restarted or not"
[ "$(sets NEW2)" -eq 1 ] && [ "$(sets NEW3)" -eq 1 ] || fail "$(cat "$work"/cam-*.log)"
grep -q "recv set-network id=OLD9" "$work"/cam-*.log &&
    fail "a camera the plan does not name was sent a request"
"$py" - "$work/watch.out" "$manual" <<'PY' || fail "the event stream: $(cat "$work/watch.out")"
import json, re, sys
# What the manual's "Plan events" documents: each event and its fields.
page = open(sys.argv[2]).read()
section = page.split(".SS Plan events", 1)[1].split(".SH ", 1)[0]
documented = {}
for entry in section.split(".TP\n")[1:]:
    name, _, text = entry.partition("\n")
    fields = set()
    for line in text.splitlines():
        if re.match(r"\.B[R]? |\.RB ", line):
            fields |= set(re.findall(r"[a-z_]+", line.split(" ", 1)[1]))
    documented[name.removeprefix(".B ")] = fields
common = {"v", "time", "event", "id"}
lines = [json.loads(line) for line in open(sys.argv[1])]
seen = set()
for line in lines:
    event = line["event"]
    assert event in documented, f"{event} is not in the manual"
    assert line["v"] == 1 and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", line["time"]), line
    keys = set(line) - common
    optional = {"problems"} if event == "checked" and line["ok"] else set()
    assert keys == documented[event] - optional, f"{event}: {sorted(keys)} against the manual's {sorted(documented[event])}"
    assert (event == "ended") != ("id" in line), line
    seen.add((event, line.get("id")))
for camera in ("NEW1", "NEW2", "NEW3"):
    for event in ("arrived", "checked", "sent", "changed"):
        assert (event, camera) in seen, (event, camera)
assert ("not_in_plan", "OLD9") in seen and ("sent", "OLD9") not in seen
assert lines[-1]["event"] == "ended" and lines[-1]["exit"] == 0, lines[-1]
PY
grep -q "^NEW3,Bay,4,192.168.1.10,.*,10.71.2.50,255.255.255.0,changed$" "$work/report.csv" ||
    fail "the report: $(cat "$work/report.csv")"
echo "each camera was set up as it arrived, once"

# NEW3 keeps its new settings; the others came back on their factory ones.
# A second run tells what is already set and sends nothing to it.
cat >"$work/done.csv" <<'CSV'
id,ip,mask,gateway,dns
NEW3,10.71.2.50,255.255.255.0,10.71.2.1,10.71.2.1
CSV
before=$(sets NEW3)
run set-network --plan "$work/done.csv" --watch
expect_status 0 "a second run of what is done"
grep -q "^NEW3 .* already set$" "$work/out" || fail "$(cat "$work/out")"
[ "$(sets NEW3)" -eq "$before" ] || fail "a camera already set was sent its row again"
echo "a second run sends nothing to what is already set"

# On a terminal the plan's table is drawn in place as its cameras move.
script -qec "'$cli' set-network --plan '$work/done.csv' --watch" /dev/null \
    </dev/null >"$work/tty.out" 2>&1 || fail "on a terminal: $(cat "$work/tty.out")"
[ "$(grep -c $'\x1b\\[2J' "$work/tty.out")" -ge 2 ] || fail "no table redrawn: $(cat -v "$work/tty.out")"
grep -q "^NEW3 .* already set" "$work/tty.out" || fail "$(cat -v "$work/tty.out")"
echo "a terminal gets the table in place"

# Ctrl+C ends a watch with what happened so far told and its report written.
printf 'id,ip\nNEW7,10.71.1.57\n' >"$work/later.csv"
"$cli" set-network --plan "$work/later.csv" --watch --report "$work/later.json" \
    >"$work/out" 2>"$work/err" &
later=$!
pids+=("$later")
wait_for "$work/err" "watching for the 1 camera"
interrupt "$later" "the watch"
grep -q "^NEW7 .* waiting$" "$work/out" || fail "$(cat "$work/out")"
grep -q '"result": "waiting"' "$work/later.json" || fail "$(cat "$work/later.json")"
echo "Ctrl+C tells and writes what has happened so far"

# A range on arrival: the cameras on another subnet (NEW1 and OLD9, back on
# their factory address) take the next free addresses by id, and a camera
# powered later the one after; those on this computer's subnets are left
# alone.
new3=$(sets NEW3)
"$cli" set-network --foreign --ip-from 10.71.1.80 --mask 255.255.255.0 --gateway 10.71.1.1 \
    --dns 10.71.1.1 --watch --report "$work/range.csv" >"$work/out" 2>"$work/err" &
range=$!
pids+=("$range")
wait_for "$work/err" "OLD9: changed" 300
kill "$cam_b"
wait "$cam_b" 2>/dev/null || true
power "$TESTLAN_CAM_B_NS" cam-b2.log "id=NEW8,name=Dock,$factory"
wait_for "$work/err" "NEW8: changed" 300
interrupt "$range" "the range"
for camera in NEW1,10.71.1.80 OLD9,10.71.1.81 NEW8,10.71.1.82; do
    grep -q "^${camera%,*} .* ${camera#*,} .* changed$" "$work/out" || fail "$camera: $(cat "$work/out")"
    grep -q "^${camera%,*},.*,${camera#*,},255.255.255.0,changed$" "$work/range.csv" ||
        fail "$camera: $(cat "$work/range.csv")"
done
[ "$(sets NEW3)" -eq "$new3" ] || fail "a camera on this computer's subnet was moved"
grep -q "NEW3: not in the plan, left alone" "$work/err" || fail "$(cat "$work/err")"
echo "a range on arrival gives each newcomer the next address, and the table pairs them"
