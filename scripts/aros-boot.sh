#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sourced: boots a copy of hosted AROS that runs its S/Startup-Sequence, on the X display the caller
# started (scripts/xvfb.sh), and stops it once the script has written SYS:t/done.
# boot_aros COPY LOG [SECONDS]: the copy's process goes on the caller's AROS_PIDS too, so that the
# caller's exit stops it whatever happens; fails, with a line in COPY/t/problem, when the script did not
# get there within SECONDS (60).
AROS_PIDS=()
boot_aros() {
    local copy=$1 log=$2 seconds=${3:-60} pid
    (cd "$copy" && exec ./boot/linux/AROSBootstrap -m 128 </dev/null >"$log" 2>&1) &
    pid=$!
    AROS_PIDS+=("$pid")
    for _ in $(seq $((seconds * 10))); do
        [ -e "$copy/t/done" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 20); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -e "$copy/t/done" ] && return 0
    echo "AROS did not reach the end of its start-up within $seconds seconds" >"$copy/t/problem"
    return 1
}
# stop_aros: what boot_aros started and is still running, gone (for the caller's exit).
stop_aros() {
    local pid
    for pid in "${AROS_PIDS[@]}"; do
        kill -9 "$pid" 2>/dev/null || true
    done
}
