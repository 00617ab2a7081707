#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window as a screen reader and a keyboard user meet it, inside the test
# LAN (through tests/testlan.sh): on Xvfb with a window manager and a D-Bus
# session, atspi_check.py reads every control's name and role over AT-SPI,
# opens the network settings dialog from the keyboard alone, and fills and
# submits it through AT-SPI. Usage: atspi_e2e.sh VANTREL FAKECAM
set -euo pipefail
vantrel=$1
fakecam=$2
for tool in Xvfb openbox xdotool xprop dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "atspi_e2e: $tool is missing; skipping" >&2; exit 77; }
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null ||
    { echo "atspi_e2e: python3-pyatspi is missing; skipping" >&2; exit 77; }
work=$(mktemp -d)
# The one-copy rule keeps its socket in TMPDIR: here it holds among this
# test's copies, not against another test's or a person's own Vantrel.
export TMPDIR=$work
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

ip netns exec "$TESTLAN_CAM_A_NS" "$fakecam" \
    --camera id=CAM1,name=Lobby,ip=10.71.1.2,mask=255.255.255.0,gateway=10.71.1.1,dns=10.71.1.1,password=pw \
    >"$work/fakecam.log" &
pids+=($!)
# The server takes a free display and says which: another test's, or a
# person's, would be shared otherwise.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/atspi_check.py" "$vantrel" "$work/fakecam.log"
