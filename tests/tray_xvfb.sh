#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real window under Xvfb with a window manager, run inside the test LAN
# (through tests/testlan.sh): with a system tray, minimising hides the window
# and its taskbar entry and a click on the tray icon brings it back; without
# one, minimising leaves the window reachable. Usage: tray_xvfb.sh VANTREL
set -uo pipefail
vantrel=$1
for tool in Xvfb openbox trayer xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "tray_xvfb: $tool is missing; skipping" >&2; exit 77; }
done
pids=()
work=$(mktemp -d)
# The one-copy rule keeps its socket in TMPDIR: here it holds among this
# test's copies, not against another test's or a person's own Vantrel.
export TMPDIR=$work
said=$work/display  # the display Xvfb took
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Each wait is for what the next step needs, bounded generously: a loaded
# machine may take seconds where a quiet one takes milliseconds.
wait_for() { for _ in $(seq 300); do eval "$1" && return 0; sleep 0.1; done; return 1; }
# The server takes a free display and says which: another test's, or a
# person's, would be shared otherwise.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$said" >/dev/null 2>&1 &
pids+=($!)
wait_for '[ -s "$said" ]' || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$said") QT_QPA_PLATFORM=xcb
openbox >/dev/null 2>&1 &
pids+=($!)
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "openbox did not start"

visible() { xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -1; }
listed() { xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$1")"; }
minimised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_HIDDEN; }
tray_up() {
    /usr/bin/python3 -c 'from Xlib import display
d = display.Display()
raise SystemExit(d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0")) == 0)' 2>/dev/null
}

run_case() {
    local with_tray=$1 tray_pid="" window
    if [ "$with_tray" = yes ]; then
        trayer --edge top --align right --widthtype pixel --width 100 --height 24 >/dev/null 2>&1 &
        tray_pid=$!
        wait_for tray_up || fail "trayer did not take the system tray"
    fi
    "$vantrel" >>"${TRAY_LOG:-/dev/null}" 2>&1 &
    local app=$!
    wait_for '[ -n "$(visible)" ]' || fail "no window appeared"
    window=$(visible)
    wait_for 'listed "$window"' || fail "the window manager did not take the window"
    xdotool windowminimize "$window"
    if [ "$with_tray" = yes ]; then
        wait_for '[ -z "$(visible)" ]' || fail "minimising did not hide the window"
        # The window manager drops the entry a moment after the window goes.
        wait_for '! listed "$window"' || fail "the hidden window kept its taskbar entry"
        kill -0 "$app" || fail "hiding to the tray ended the program"
        # The tray icon is the only icon in the tray at the top right.
        xdotool mousemove 1012 12 click 1
        wait_for '[ -n "$(visible)" ]' || fail "a click on the tray icon did not bring the window back"
        echo "with a tray: minimise hides to the tray, a click brings the window back"
    else
        wait_for 'minimised "$window"' || fail "the window was not minimised"
        listed "$window" || fail "without a tray the minimised window has no taskbar entry"
        kill -0 "$app" || fail "the program ended"
        xdotool windowactivate "$window" 2>/dev/null
        wait_for '[ -n "$(visible)" ]' || fail "the minimised window could not be brought back"
        echo "without a tray: minimise leaves the window reachable"
    fi
    kill -TERM "$app"
    wait "$app" || fail "the program did not end cleanly"
    if [ -n "$tray_pid" ]; then
        kill "$tray_pid" 2>/dev/null
        wait "$tray_pid" 2>/dev/null
        wait_for '! tray_up' || fail "the tray outlived trayer"
    fi
}

run_case yes
run_case no
echo "2 passed, 0 failed"
