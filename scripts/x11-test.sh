#!/usr/bin/env bash
# Both programs driving a real X server's pointer (Xvfb), checked by clients we did not write
# (xdotool) and by our button recorder. Usage: scripts/x11-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
. scripts/xvfb.sh
start_xvfb
checks=0
failures=0
expect() { # what, expected, actual
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        failures=$((failures + 1))
        printf 'x11: FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
    fi
}
location() { xdotool getmouselocation | sed 's/ screen:.*//'; }

recorder_out=$(mktemp)
for b in amigaos4 morphos; do
    run() { MIVORA_MACHINE=display=x11 "$build/$b/Mivora" "$@"; }
    xdotool mousemove 500 500
    run X=100 Y=50
    expect "$b X=100 Y=50" "x:100 y:50" "$(location)"
    run X=-1 Y=200
    expect "$b X=-1 Y=200 keeps the column" "x:100 y:200" "$(location)"
    run X=5000
    expect "$b X=5000 is clamped by the server" "x:1023 y:200" "$(location)"

    for words in CLICK DOUBLECLICK "CLICK DOUBLECLICK"; do
        case "$words" in
        CLICK) clicks=1 ;;
        DOUBLECLICK) clicks=2 ;;
        *) clicks=3 ;;
        esac
        "$build/x11/mivora_button_recorder" >"$recorder_out" &
        recorder=$!
        for _ in $(seq 50); do grep -q ready "$recorder_out" && break; sleep 0.1; done
        # shellcheck disable=SC2086
        run X=300 Y=300 $words
        want=$(for _ in $(seq "$clicks"); do printf 'press 1\nrelease 1\n'; done)
        for _ in $(seq 50); do [ "$(grep -c 1 "$recorder_out")" -ge $((2 * clicks)) ] && break; sleep 0.1; done
        sleep 0.2 # anything more than asked for would arrive now
        kill "$recorder" 2>/dev/null
        wait "$recorder" 2>/dev/null || true
        expect "$b $words" "$want" "$(grep -v ready "$recorder_out")"
    done
done

expect "a display that cannot be opened ends the run with 20" "20" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>/dev/null; echo $?)"
expect "one line says why" "1" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
expect "a DISPLAY holding a line feed still gives one line" "1" \
    "$(DISPLAY=$':9999\nx' MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
# The screen DISPLAY names is the one used: its size, its pointer, its motions.
launch_xvfb 800x600x24 640x480x24
two=$XVFB_DISPLAY
for b in amigaos4 morphos; do
    DISPLAY=$two.1 MIVORA_MACHINE=display=x11 "$build/$b/Mivora" X=700 Y=500
    expect "$b on screen 1 of two: clamped to screen 1's 640x480" "x:639 y:479 screen:1" \
        "$(DISPLAY=$two.1 xdotool getmouselocation | sed 's/ window:.*//')"
    expect "$b on screen 1 of two: the boot shows screen 1's size" "1" \
        "$(DISPLAY=$two.1 MIVORA_MACHINE=display=x11 MIVORA_TRACE=- "$build/$b/Mivora" 2>&1 | grep -c '^# boot x11 screen="Workbench" 640x480 ')"
done

# A server that goes away or stops answering: no hang; the run goes to its end, its trace and leak
# report whole, each later DoIO failing, one line on standard error, and return code 20. The run is
# held at its `?` prompt while the server is dealt with.
fault_run() { # kill|stop, trace file, error file; sets fault_rc
    local what=$1 trace=$2 errors=$3 fifo prompt feed run
    launch_xvfb
    fifo=$(mktemp -u)
    prompt=$(mktemp)
    mkfifo "$fifo"
    DISPLAY=$XVFB_DISPLAY MIVORA_MACHINE=display=x11 MIVORA_TRACE=$trace \
        timeout 30 "$build/amigaos4/Mivora" '?' <"$fifo" >"$prompt" 2>"$errors" &
    run=$!
    exec {feed}>"$fifo"
    for _ in $(seq 200); do
        grep -q 'UNSELECT/S: ' "$prompt" && break
        sleep 0.05
    done
    if [ "$what" = kill ]; then
        kill "$XVFB_PID"
        wait "$XVFB_PID" 2>/dev/null || true
    else
        kill -STOP "$XVFB_PID"
    fi
    echo "X=10 Y=10 CLICK" >&"$feed"
    exec {feed}>&-
    fault_rc=0
    wait "$run" || fault_rc=$?
    rm -f "$fifo" "$prompt"
}
trace_file=$(mktemp)
error_file=$(mktemp)
fault_run kill "$trace_file" "$error_file"
expect "a server killed during a run: return code 20" "20" "$fault_rc"
expect "  one line says why" "Mivora: display=x11: reading the pointer: the connection to the X server is lost" \
    "$(cat "$error_file")"
expect "  every later DoIO fails" "3" "$(grep -c '^DoIO(.*) -> -2$' "$trace_file")"
expect "  the trace ends" "# shutdown: 0 leaks, 0 misuses" "$(tail -1 "$trace_file")"
start=$(date +%s)
fault_run stop "$trace_file" "$error_file"
expect "a server that stops answering during a run: return code 20" "20" "$fault_rc"
expect "  within the wait of one round trip" "yes" "$([ $(($(date +%s) - start)) -lt 15 ] && echo yes || echo no)"
expect "  one line says why" \
    "Mivora: display=x11: reading the pointer: the X server gave no answer within 5 seconds" "$(cat "$error_file")"
expect "  the trace ends" "# shutdown: 0 leaks, 0 misuses" "$(tail -1 "$trace_file")"
launch_xvfb
kill -STOP "$XVFB_PID"
start=$(date +%s)
rc=0
DISPLAY=$XVFB_DISPLAY MIVORA_MACHINE=display=x11 timeout 30 "$build/amigaos4/Mivora" X=1 2>"$error_file" || rc=$?
expect "a server that never answers the connection: return code 20, before main" "20" "$rc"
expect "  within the connection's wait" "yes" "$([ $(($(date +%s) - start)) -lt 15 ] && echo yes || echo no)"
expect "  one line says why" "Mivora: display=x11: the X display \"$XVFB_DISPLAY\" gave no answer within 5 seconds" \
    "$(cat "$error_file")"
rm -f "$trace_file" "$error_file"

for b in amigaos4 morphos; do
    expect "$b links no X library" "" "$(ldd "$build/$b/Mivora" | grep -i 'libX' || true)"
    expect "$b loads no X module without display=x11" "" \
        "$(LD_DEBUG=files "$build/$b/Mivora" X=1 2>&1 | grep -E 'mivora_x11|libX11' || true)"
done
expect "the X11 module links XCB alone" "" "$(ldd "$build/lib/mivora_x11.so" | grep -E 'libX11|libXtst|libstdc' || true)"
rm -f "$recorder_out"
echo "x11: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
