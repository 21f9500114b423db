#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X11 backend's connection under AddressSanitizer and UndefinedBehaviorSanitizer (the sanitize
# configuration's programs, which load the module built with them): its set-up and hand-over to XCB, a
# run on screen 1 of two, a screen number past the server's, a server that never answers the
# connection, and one gone before the run.
# Every run must end as it does unsanitized, with no report of the sanitizers.
#   scripts/x11-sanitized.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
. scripts/xvfb.sh
CHECKS_NAME=x11-sanitized
CHECKER=$build/mivora_check_outputs
# shellcheck source=scripts/checks.sh
. scripts/checks.sh
errors=$(mktemp)
CLEANUP_FILES+=("$errors")
run() { # DISPLAY WORDS...: the return code, then standard error
    local display=$1 rc=0
    shift
    DISPLAY=$display MIVORA_MACHINE=display=x11 whole timeout 60 "$build/amigaos4/Mivora" "$@" 2>"$errors" || rc=$?
    printf '%s %s' "$rc" "$(cat "$errors")"
}

launch_xvfb 1024x768x24
one=$XVFB_DISPLAY
expect "a move and a click: set up, handed over, carried out" "0 " "$(run "$one" X=100 Y=50 CLICK)"
expect "  the pointer is there" "x:100 y:50" "$(DISPLAY=$one xdotool getmouselocation | sed 's/ screen:.*//')"
launch_xvfb 800x600x24 640x480x24
expect "screen 1 of two, clamped to it" "0 " "$(run "$XVFB_DISPLAY.1" X=700 Y=500)"
expect "  the pointer is there" "x:639 y:479 screen:1" \
    "$(DISPLAY=$XVFB_DISPLAY.1 xdotool getmouselocation | sed 's/ window:.*//')"
expect "a screen the server does not have" \
    "20 Mivora: display=x11: the X display \"$XVFB_DISPLAY.4294967297\" has no screen 4294967297" \
    "$(run "$XVFB_DISPLAY.4294967297" X=1)"
launch_xvfb
kill -STOP "$XVFB_PID"
expect "a server that never answers the connection" \
    "20 Mivora: display=x11: the X display \"$XVFB_DISPLAY\" gave no answer within 5 seconds" \
    "$(run "$XVFB_DISPLAY" X=1)"
kill -CONT "$XVFB_PID"
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
expect "a server gone before the run" "20 Mivora: display=x11: cannot open the X display \"$XVFB_DISPLAY\"" \
    "$(run "$XVFB_DISPLAY" X=1)"
checks_summary
