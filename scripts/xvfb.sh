#!/usr/bin/env bash
# Sourced: starts Xvfb (and Xorg) servers on free display numbers, with -noreset (otherwise a server resets when its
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

free_display() { # sets DISPLAY_NUMBER to a display number nobody uses
    for DISPLAY_NUMBER in $(seq 90 190); do
        [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] || [ -e "/tmp/.X$DISPLAY_NUMBER-lock" ] || break
    done
}

wait_for_socket() { # NUMBER NAME: waits (bounded) for the server's socket
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$1" ] && return 0
        sleep 0.1
    done
    echo "$2 did not start on :$1" >&2
    return 1
}

# launch_xvfb [SCREEN...]: a server with these screens (default one of 1024x768x24); sets XVFB_DISPLAY
# and XVFB_PID.
launch_xvfb() {
    local number screens=()
    free_display
    number=$DISPLAY_NUMBER
    local index=0 size
    for size in "${@:-1024x768x24}"; do
        screens+=(-screen "$index" "$size")
        index=$((index + 1))
    done
    Xvfb ":$number" "${screens[@]}" -noreset -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    XVFB_PIDS+=("$XVFB_PID")
    wait_for_socket "$number" Xvfb || return 1
    XVFB_DISPLAY=":$number"
}

# launch_xorg CONFIG: Xorg with the dummy video driver and the configuration CONFIG (a real server, where
# Xvfb puts every screen at the origin); sets XVFB_DISPLAY and XVFB_PID, and stops it with the others.
launch_xorg() {
    local config logs
    config=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    logs=$(mktemp -d)
    free_display
    Xorg ":$DISPLAY_NUMBER" -config "$config" -noreset -nolisten tcp -novtswitch -sharevts \
        -logfile "$logs/Xorg.log" </dev/null >"$logs/out" 2>&1 &
    XVFB_PID=$!
    XVFB_PIDS+=("$XVFB_PID")
    if ! wait_for_socket "$DISPLAY_NUMBER" Xorg; then
        tail -5 "$logs/out" >&2
        rm -rf "$logs"
        return 1
    fi
    rm -rf "$logs"
    XVFB_DISPLAY=":$DISPLAY_NUMBER"
}

# start_xvfb: one server of one 1024x768 screen, as DISPLAY.
start_xvfb() {
    launch_xvfb || return 1
    export DISPLAY=$XVFB_DISPLAY
}
