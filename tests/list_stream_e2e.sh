#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The list as a program reads it, inside the test LAN (run through
# tests/testlan.sh): "list --watch --format jsonl" tells cameras that
# appear, change and go, and "list --format prom" writes what promtool
# passes; both are held to what vantrel-cli(1) documents.
# Usage: list_stream_e2e.sh VANTREL_CLI FAKECAM MANUAL
set -euo pipefail
cli=$1
fakecam=$2
manual=$3
# shellcheck source=tests/cli_e2e_common.sh
source "$(dirname "$0")/cli_e2e_common.sh"
camera() { echo "id=$1,name=$2,ip=10.71.1.$3,mask=255.255.255.0,gateway=10.71.1.1"; }
power() {  # power LOG CAMERA...: a fakecam with these cameras, answering
    local log=$1
    shift
    local cameras=()
    for camera in "$@"; do cameras+=(--camera "$camera"); done
    ip netns exec "$TESTLAN_CAM_A_NS" "$fakecam" "${cameras[@]}" >"$work/$log" &
    pids+=($!)
    wait_for "$work/$log" "cameras on UDP port"
}

run list --watch --format prom
expect_status 2 "--watch --format prom without --output"
run list --format json --output "$work/x.json"
expect_status 2 "--output with another format than prom"

# S1 and S2 answer; once the watch has them, S2 is renamed, S1 stops and
# S3 comes.
power cams1.log "$(camera S1 Door 20)" "$(camera S2 Gate 21)"
run list --format prom --output "$work/cameras.prom"
expect_status 0 "list --format prom"
promtool check metrics <"$work/cameras.prom" || fail "promtool: $(cat "$work/cameras.prom")"
grep -qx 'vantrel_camera_up{id="S1"} 1' "$work/cameras.prom" || fail "$(cat "$work/cameras.prom")"
[ ! -e "$work/cameras.prom.tmp" ] || fail "the file written beside it is left over"
"$cli" list --watch --format jsonl >"$work/events" 2>"$work/events.err" &
watch=$!
pids+=("$watch")
wait_for "$work/events" '"id":"S2"' 100
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
power cams2.log "$(camera S2 Yard 21)" "$(camera S3 Dock 22)"
wait_for "$work/events" '"event":"gone"' 200
kill -INT "$watch"
wait "$watch" || fail "the watch ended with $?: $(cat "$work/events.err")"

"$py" - "$work/events" "$work/cameras.prom" "$manual" <<'PY' || fail "$(cat "$work/events")"
import json, re, sys
page = open(sys.argv[3]).read()
def section(name):  # up to the next section
    return re.split(r"^\.S[SH] ", page.split(".SS " + name + "\n", 1)[1], flags=re.M)[0]
def bold(text):  # the words a section sets in bold
    words = set()
    for line in text.splitlines():
        if re.match(r"\.B[R]? |\.RB ", line):
            words |= set(re.findall(r"[a-z_]+", line.split(" ", 1)[1]))
    return words
# The json keys, as OUTPUT documents them for --format json.
json_part = page.split(".B \\-\\-format json\n", 1)[1].split(".PP", 1)[0]
camera_keys = [k for k in re.findall(r"^\.BR? ([a-z_]+)", json_part, re.M)]
events_doc = section("List events")
head, *entries = events_doc.split(".TP\n")
documented = {e.partition("\n")[0].removeprefix(".B "): bold(e.partition("\n")[2]) for e in entries}
common = {"v", "event", "time", "camera"}
assert common <= bold(head), bold(head)
lines = [json.loads(line) for line in open(sys.argv[1])]
seen = []
for line in lines:
    event = line["event"]
    assert event in documented, f"{event} is not in the manual"
    extra = set(line) - common
    assert extra == (documented[event] & {"changed"}), (event, extra)
    assert line["v"] == 1 and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", line["time"])
    assert list(line["camera"]) == camera_keys, (list(line["camera"]), camera_keys)
    seen.append((event, line["camera"]["id"], tuple(line.get("changed", ()))))
for wanted in [("appeared", "S1", ()), ("appeared", "S2", ()), ("changed", "S2", ("name",)),
               ("appeared", "S3", ()), ("gone", "S1", ())]:
    assert wanted in seen, (wanted, seen)
assert [e for e in seen if e[1] == "S1"][-1][0] == "gone"
# The metrics the manual names, and only those.
names = set(re.findall(r"^# TYPE (\S+)", open(sys.argv[2]).read(), re.M))
prom_doc = section("Prometheus")
assert names == {n for n in bold(prom_doc) if n.startswith("vantrel_")}, names
PY
echo "the event stream and the Prometheus file are as the manual says"
