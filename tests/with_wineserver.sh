#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command while one Wine server serves the prefix. Each test under
# Wine is a program of its own; with no server left running between them,
# every one of them would start Wine anew (about 3 s; 0.1 s with one).
# With --hold-desktop, that program (tests/desktop_holder.cpp) keeps Wine's
# desktop up for the whole run: Wine closes it a second after the last
# program on it ends, and a test that starts just then can make no window.
# Usage: with_wineserver.sh [--hold-desktop PROGRAM] PREFIX COMMAND [ARGS...]
set -e
holder=
if [ "$1" = --hold-desktop ]; then
    holder=$2
    shift 2
fi
prefix=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
shift
here=$(dirname "$0")
[ -d "$prefix" ] || "$here/../cmake/wine-run.sh" "$prefix" wineboot --init
# A server still up (after wineboot, or another run's) cannot be made to stay.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
WINEPREFIX=$prefix wineserver -w
WINEPREFIX=$prefix wineserver -p
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true' EXIT
# The first program sets the prefix's session up; the tests then find it ready.
"$here/../cmake/wine-run.sh" "$prefix" cmd /c exit
if [ -n "$holder" ]; then
    held=$(mktemp)
    trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; rm -f "$held"' EXIT
    "$here/../cmake/wine-run.sh" "$prefix" "$holder" >"$held" 2>&1 &
    for _ in $(seq 300); do
        grep -q "holding the desktop" "$held" && break
        kill -0 $! 2>/dev/null || { cat "$held" >&2; exit 1; }
        sleep 0.1
    done
    grep -q "holding the desktop" "$held" || { echo "the desktop holder did not start" >&2; exit 1; }
fi
"$@"
