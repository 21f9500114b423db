#!/usr/bin/env bash
# Sourced: starts Xvfb servers on free display numbers, with -noreset (otherwise a server resets when its
# last client leaves, and the pointer goes back to the centre), and stops them all when the calling
# script exits.
XVFB_PIDS=()
stop_xvfbs() {
    local pid
    for pid in "${XVFB_PIDS[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_xvfbs EXIT

# launch_xvfb [SCREEN...]: a server with these screens (default one of 1024x768x24); sets XVFB_DISPLAY
# and XVFB_PID.
launch_xvfb() {
    local number screens=()
    for number in $(seq 90 190); do
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
    done
    local index=0 size
    for size in "${@:-1024x768x24}"; do
        screens+=(-screen "$index" "$size")
        index=$((index + 1))
    done
    Xvfb ":$number" "${screens[@]}" -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    XVFB_PIDS+=("$XVFB_PID")
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X$number" ] || { echo "Xvfb did not start on :$number" >&2; return 1; }
    XVFB_DISPLAY=":$number"
}

# start_xvfb: one server of one 1024x768 screen, as DISPLAY.
start_xvfb() {
    launch_xvfb || return 1
    export DISPLAY=$XVFB_DISPLAY
}
