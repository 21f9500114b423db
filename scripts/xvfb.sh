#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced: starts Xvfb (and Xorg) servers on display numbers they pick themselves, with -noreset (otherwise a server resets when its
# last client leaves, and the pointer goes back to the centre), and stops them all when the calling
# script exits.
# The servers, the other processes a script started (CLEANUP_PIDS) and its temporary files (CLEANUP_FILES)
# go on every exit, an interrupt included, which also stops the script.
XVFB_PIDS=()
CLEANUP_PIDS=()
CLEANUP_FILES=()
stop_xvfbs() {
    local pid
    for pid in "${CLEANUP_PIDS[@]}" "${XVFB_PIDS[@]}"; do
        kill -CONT "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ ${#CLEANUP_FILES[@]} -eq 0 ] || rm -rf "${CLEANUP_FILES[@]}"
}
trap stop_xvfbs EXIT
trap 'exit 130' INT TERM HUP

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every tenth of a second until it succeeds; after SECONDS,
# says that WHAT did not happen and fails. A loaded machine is slow: give it a generous bound.
wait_until() {
    local seconds=$1 what=$2 tries
    shift 2
    for ((tries = seconds * 10; tries > 0; tries--)); do
        "$@" && return 0
        sleep 0.1
    done
    echo "$what: not within $seconds seconds" >&2
    return 1
}

# server_ready FILE PID: the server (still running) has written its display number and a line feed.
server_ready() {
    kill -0 "$2" 2>/dev/null || return 0 # gone: stop waiting
    [ -s "$1" ] && [ -z "$(tail -c1 "$1")" ]
}

# launch_server NAME COMMAND...: an X server that picks a display number nobody uses itself (-displayfd)
# and says which once it listens, so that no number is guessed and no other server is taken for ours;
# sets XVFB_DISPLAY and XVFB_PID, and stops it with the others.
launch_server() {
    local name=$1 numbers number
    shift
    numbers=$(mktemp)
    CLEANUP_FILES+=("$numbers") # gone even when the wait below is interrupted
    "$@" -displayfd 3 3>"$numbers" &
    XVFB_PID=$!
    XVFB_PIDS+=("$XVFB_PID")
    wait_until 30 "$name did not start" server_ready "$numbers" "$XVFB_PID" || true
    number=$(head -1 "$numbers")
    rm -f "$numbers"
    if ! [[ "$number" =~ ^[0-9]+$ ]] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
        echo "$name did not start" >&2
        return 1
    fi
    XVFB_DISPLAY=":$number"
}

# server_alive: the last server started is still ours and running (a test checks it before it acts and
# after, so that a run never drives another server that took its number).
server_alive() {
    kill -0 "$XVFB_PID" 2>/dev/null
}

# launch_xvfb [SCREEN...]: a server with these screens (default one of 1024x768x24); sets XVFB_DISPLAY
# and XVFB_PID. (The scripts that source this file pass the screens.)
# shellcheck disable=SC2120
launch_xvfb() {
    local index=0 size screens=()
    for size in "${@:-1024x768x24}"; do
        screens+=(-screen "$index" "$size")
        index=$((index + 1))
    done
    launch_server Xvfb Xvfb "${screens[@]}" -noreset -nolisten tcp 2>/dev/null
}

# launch_xorg CONFIG: Xorg with the dummy video driver and the configuration CONFIG (a real server, where
# Xvfb puts every screen at the origin); sets XVFB_DISPLAY and XVFB_PID, and stops it with the others.
launch_xorg() {
    local config logs status=0
    config=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    logs=$(mktemp -d)
    CLEANUP_FILES+=("$logs")
    launch_server Xorg Xorg -config "$config" -noreset -nolisten tcp -novtswitch -sharevts \
        -logfile "$logs/Xorg.log" </dev/null 2>"$logs/out" || status=$?
    [ "$status" -eq 0 ] || tail -5 "$logs/out" >&2
    rm -rf "$logs"
    return "$status"
}

# start_xvfb: one server of one 1024x768 screen, as DISPLAY.
start_xvfb() {
    launch_xvfb || return 1
    export DISPLAY=$XVFB_DISPLAY
}
