#!/usr/bin/env bash
# Sourced: starts Xvfb on a free display number, with -noreset (otherwise the server resets when
# its last client leaves, and the pointer goes back to the centre), exports DISPLAY, and stops the
# server when the calling script exits.
start_xvfb() {
    local number
    for number in $(seq 90 190); do
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
    done
    Xvfb ":$number" -screen 0 1024x768x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$number" ] || { echo "Xvfb did not start on :$number" >&2; return 1; }
    export DISPLAY=":$number"
}
