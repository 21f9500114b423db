#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Both programs driving a real X server's pointer (Xvfb), checked by clients we did not write
# (xdotool) and by our button recorder. Usage: scripts/x11-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
. scripts/xvfb.sh
start_xvfb
CHECKS_NAME=x11
CHECKER=$build/mivora_check_outputs
# shellcheck source=scripts/checks.sh
. scripts/checks.sh
location() { xdotool getmouselocation | sed 's/ screen:.*//'; }
# needs WHAT COMMAND...: a state the next check needs (a client ready, a grab), waited for; when it does
# not come, that is a failure of its own, and the check that needs it is not made.
needs() {
    local what=$1
    shift
    checks=$((checks + 1))
    wait_until 30 "$what" "$@" && return 0
    failures=$((failures + 1))
    printf 'x11: FAIL %s\n' "$what" >&2
    return 1
}
lines_at_least() { [ "$(grep -c "$2" "$1")" -ge "$3" ]; }

recorder_out=$(mktemp)
CLEANUP_FILES+=("$recorder_out")
for b in amigaos4 morphos; do
    run() { MIVORA_MACHINE=display=x11 whole "$build/$b/Mivora" "$@"; }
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
        CLEANUP_PIDS+=("$recorder")
        if needs "$b $words: the button recorder is ready" grep -q ready "$recorder_out"; then
            # shellcheck disable=SC2086
            run X=300 Y=300 $words
            want=$(for _ in $(seq "$clicks"); do printf 'press 1\nrelease 1\n'; done)
            wait_until 30 "$b $words: the clicks" lines_at_least "$recorder_out" 1 $((2 * clicks)) || true
            sleep 0.2 # anything more than asked for would arrive now
            expect "$b $words" "$want" "$(grep -v ready "$recorder_out")"
        fi
        kill "$recorder" 2>/dev/null
        wait "$recorder" 2>/dev/null || true
    done
done

expect "a display that cannot be opened ends the run with 20" "20" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=1 2>/dev/null; echo $?)"
expect "one line says why" "1" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
expect "a DISPLAY holding a line feed still gives one line" "1" \
    "$(DISPLAY=$':9999\nx' MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
# The screen DISPLAY names is the one used: its size, its pointer, its motions.
launch_xvfb 800x600x24 640x480x24
two=$XVFB_DISPLAY
for b in amigaos4 morphos; do
    DISPLAY=$two.1 MIVORA_MACHINE=display=x11 whole "$build/$b/Mivora" X=700 Y=500
    expect "$b on screen 1 of two: clamped to screen 1's 640x480" "x:639 y:479 screen:1" \
        "$(DISPLAY=$two.1 xdotool getmouselocation | sed 's/ window:.*//')"
    expect "$b on screen 1 of two: the boot shows screen 1's size" "1" \
        "$(DISPLAY=$two.1 MIVORA_MACHINE=display=x11 MIVORA_TRACE=- whole "$build/$b/Mivora" 2>&1 | grep -c '^# boot x11 screen="Workbench" 640x480 ')"
done

# The runs below are each checked whole (`whole`), but for those a signal ends on purpose.
# A run of the AmigaOS 4 program held at its `?` prompt (connected, before main's parse), so that the
# server can be dealt with meanwhile: start_at_prompt DISPLAY TRACE ERRORS, then answer_prompt LINE, which
# sets prompt_rc and checks the run's outputs whole.
start_at_prompt() {
    # The FIFO in a folder of the script's own: a name nobody else can take first.
    prompt_folder=$(mktemp -d)
    prompt_fifo=$prompt_folder/input
    prompt_out=$prompt_folder/out
    prompt_events=$prompt_folder/events
    prompt_trace=$2 prompt_error=$3
    CLEANUP_FILES+=("$prompt_folder")
    mkfifo "$prompt_fifo"
    : >"$prompt_out"
    DISPLAY=$1 MIVORA_MACHINE=display=x11 MIVORA_TRACE=$2 MIVORA_EVENTS=$prompt_events \
        timeout 60 "$build/amigaos4/Mivora" '?' <"$prompt_fifo" >"$prompt_out" 2>"$3" &
    prompt_run=$!
    CLEANUP_PIDS+=("$prompt_run")
    exec {prompt_feed}>"$prompt_fifo"
    needs "the program is at its prompt, connected" grep -q 'UNSELECT/S: ' "$prompt_out" || true
}
answer_prompt() {
    echo "$1" >&"$prompt_feed"
    exec {prompt_feed}>&-
    prompt_rc=0
    wait "$prompt_run" || prompt_rc=$?
    outputs_whole "Mivora ? answered $1" "$prompt_trace" "$prompt_events" "$prompt_error"
    rm -rf "$prompt_folder"
}

# The grabs' checks wait the longest (grabs of 7 and 14 seconds): they run beside the rest, in a shell of
# their own with servers and files of its own, and their counts are added to the rest at the end.
grab_counts=$(mktemp)
CLEANUP_FILES+=("$grab_counts")
grabs() { # run in the background: a shell of its own
    XVFB_PIDS=() CLEANUP_PIDS=() CLEANUP_FILES=()
    trap stop_xvfbs EXIT
    checks=0 failures=0
    error_file=$(mktemp)
    CLEANUP_FILES+=("$error_file")
    # A run whose press is not answered (another client holds the server) ends with the button perhaps
    # left down: when the server answers again before the run ends, the button is released, and the error
    # line says so; when it does not, the line says that it may be held.
    grab_run() { # milliseconds of the grab; sets grab_rc, grab_errors, grab_state
        local grabbed
        launch_xvfb
        grabbed=$(mktemp)
        CLEANUP_FILES+=("$grabbed")
        DISPLAY=$XVFB_DISPLAY "$build/x11/mivora_server_grabber" "$1" 100 100 >"$grabbed" &
        local grabber=$!
        CLEANUP_PIDS+=("$grabber")
        needs "the server grabber is ready" grep -q ready "$grabbed" || true
        start_at_prompt "$XVFB_DISPLAY" /dev/null "$error_file" || true
        DISPLAY=$XVFB_DISPLAY xdotool mousemove 100 100
        needs "the server grabber holds the server" grep -q grabbed "$grabbed" || true
        answer_prompt CLICK
        grab_rc=$prompt_rc
        grab_errors=$(cat "$error_file")
        wait "$grabber" 2>/dev/null || true
        grab_state=$(grep button1 "$grabbed" || echo "no answer")
        rm -f "$grabbed"
    }
    grab_run 7000
    expect "a press not answered until the grab ends: return code 20" "20" "$grab_rc"
    expect "  the lines say what happened and that the button was released" \
        "$(printf '%s\n%s' 'Mivora: display=x11: pressing a button: the X server gave no answer within 5 seconds' \
            'Mivora: display=x11: the left button was left held down on the X server; it is released now')" "$grab_errors"
    expect "  the button is up afterwards" "button1 up" "$grab_state"
    grab_run 14000
    expect "a press not answered before the run ends: return code 20" "20" "$grab_rc"
    expect "  the lines say that the button may be left held down" \
        "$(printf '%s\n%s' 'Mivora: display=x11: pressing a button: the X server gave no answer within 5 seconds' \
            'Mivora: display=x11: the left button may be left held down on the X server, which gives no answer')" \
        "$grab_errors"
    echo "$checks $failures" >"$grab_counts"
}
grabs &
grab_part=$!
CLEANUP_PIDS+=("$grab_part")

# A server that goes away or stops answering: no hang; the run goes to its end, its trace and leak
# report whole, each later call failing, one line on standard error, and return code 20.
fault_run() { # kill|stop, trace file, error file; sets fault_rc
    launch_xvfb
    start_at_prompt "$XVFB_DISPLAY" "$2" "$3"
    if [ "$1" = kill ]; then
        kill "$XVFB_PID"
        wait "$XVFB_PID" 2>/dev/null || true
    else
        kill -STOP "$XVFB_PID"
    fi
    answer_prompt "X=10 Y=10 CLICK"
    fault_rc=$prompt_rc
}
trace_file=$(mktemp)
error_file=$(mktemp)
CLEANUP_FILES+=("$trace_file" "$error_file")
fault_run kill "$trace_file" "$error_file"
expect "a server killed during a run: return code 20" "20" "$fault_rc"
expect "  one line says why" "Mivora: display=x11: reading the pointer: the connection to the X server is lost" \
    "$(cat "$error_file")"
expect "  the screen, whose pointer cannot be read, is not handed out" "1" \
    "$(grep -c '^LockPubScreen(NULL) -> NULL$' "$trace_file")"
expect "  every later DoIO fails" "2" "$(grep -c '^DoIO(.*) -> -2$' "$trace_file")"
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
DISPLAY=$XVFB_DISPLAY MIVORA_MACHINE=display=x11 whole timeout 30 "$build/amigaos4/Mivora" X=1 2>"$error_file" || rc=$?
expect "a server that never answers the connection: return code 20, before main" "20" "$rc"
expect "  within the connection's wait" "yes" "$([ $(($(date +%s) - start)) -lt 15 ] && echo yes || echo no)"
expect "  one line says why" "Mivora: display=x11: the X display \"$XVFB_DISPLAY\" gave no answer within 5 seconds" \
    "$(cat "$error_file")"

# The connection is bounded whatever the process inherits, and leaves its timer, handlers and mask as
# they were: started with SIGALRM blocked; with a timer of its own running; sent a SIGALRM meanwhile.
launch_xvfb
kill -STOP "$XVFB_PID"
silent=$XVFB_DISPLAY
milliseconds() { date +%s%3N; }
start=$(milliseconds)
rc=0
DISPLAY=$silent MIVORA_MACHINE=display=x11 whole timeout 30 \
    perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGALRM)); exec @ARGV' \
    "$build/amigaos4/Mivora" X=1 2>"$error_file" || rc=$?
expect "started with SIGALRM blocked, on a server that never answers: return code 20" "20" "$rc"
expect "  within the connection's wait" "yes" "$([ $(($(milliseconds) - start)) -lt 8000 ] && echo yes || echo no)"
expect "  one line says why" "Mivora: display=x11: the X display \"$silent\" gave no answer within 5 seconds" \
    "$(cat "$error_file")"
start=$(milliseconds)
rc=0
rc=$( (DISPLAY=$silent MIVORA_MACHINE=display=x11 timeout 30 perl -MPOSIX -e 'alarm 2; exec @ARGV' \
    "$build/amigaos4/Mivora" X=1 2>/dev/null) 2>/dev/null || echo $?)
elapsed=$(($(milliseconds) - start))
expect "a timer of the process's own, 2 s left: SIGALRM ends it then, as it would without the connection" \
    "142 on time" "$rc $([ "$elapsed" -ge 1500 ] && [ "$elapsed" -lt 4000 ] && echo on time || echo "after $elapsed ms")"
DISPLAY=$silent MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>"$error_file" &
run=$!
sleep 1
kill -ALRM "$run"
rc=0
{ wait "$run"; } 2>/dev/null || rc=$?
expect "a SIGALRM sent by someone else during the connection: its own action, not a report of no answer" \
    "142, nothing said" "$rc, $([ -s "$error_file" ] && cat "$error_file" || echo nothing said)"
kill -CONT "$XVFB_PID"

# A screen number is never wrapped round: one the server does not have is one line and return code 20.
for screen in 2 -1 4294967296 4294967297 18446744073709551617; do
    rc=0
    DISPLAY=$two.$screen MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=1 2>"$error_file" || rc=$?
    case $screen in
    -1) why="cannot open the X display \"$two.-1\"" ;;
    18446744073709551617) why="the X display \"$two.$screen\" has no screen 18446744073709551617" ;;
    *) why="the X display \"$two.$screen\" has no screen $screen" ;;
    esac
    expect "DISPLAY=$two.$screen on a server of two screens" "20 Mivora: display=x11: $why" "$rc $(cat "$error_file")"
done

# A real Xorg, screens side by side: a position past the edge stays on the screen DISPLAY names, and a
# CLICK after it presses a window there.
if launch_xorg tests/x11/xorg-two-screens.conf; then
    xorg=$XVFB_DISPLAY
    for screen in 0 1; do
        DISPLAY=$xorg.$screen MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=5000 Y=5000
        expect "Xorg, screen $screen of two side by side: X=5000 Y=5000 stays on it" "x:799 y:599 screen:$screen" \
            "$(DISPLAY=$xorg.$screen xdotool getmouselocation | sed 's/ window:.*//')"
    done
    DISPLAY=$xorg.0 "$build/x11/mivora_button_recorder" >"$recorder_out" &
    recorder=$!
    CLEANUP_PIDS+=("$recorder")
    if needs "Xorg: the button recorder is ready" grep -q ready "$recorder_out"; then
        DISPLAY=$xorg.0 MIVORA_MACHINE=display=x11 whole "$build/amigaos4/Mivora" X=5000 Y=5000 CLICK
        wait_until 30 "Xorg: the click" lines_at_least "$recorder_out" 1 2 || true
        expect "Xorg: the CLICK after it presses the window on screen 0" "$(printf 'press 1\nrelease 1')" \
            "$(grep -v ready "$recorder_out")"
    fi
    kill "$recorder" 2>/dev/null
    wait "$recorder" 2>/dev/null || true
else
    expect "Xorg starts (xserver-xorg-core, xserver-xorg-video-dummy)" "started" "did not start"
fi

# The programs: static, XCB linked in, no module; their dynamic copies (for valgrind): no X library, the
# module loaded only when display=x11 asks for it, and the same pointer.
for b in amigaos4 morphos; do
    kind=$(file -L "$build/$b/Mivora")
    if grep -qE 'static(-pie)? linked|statically linked' <<<"$kind"; then kind=static; fi
    expect "$b is one static program" "static" "$kind"
    if [ -x "$build/dynamic/$b/Mivora" ]; then
        dynamic=$build/dynamic/$b/Mivora
        expect "$b, dynamic: links no X library" "" "$(ldd "$dynamic" | grep -i 'libX\|libxcb' || true)"
        expect "$b, dynamic: loads no X module without display=x11" "" \
            "$(LD_DEBUG=files whole "$dynamic" X=1 2>&1 | grep -E 'mivora_x11|libxcb' || true)"
        DISPLAY=$two.1 MIVORA_MACHINE=display=x11 whole "$dynamic" X=70 Y=50
        expect "$b, dynamic: through the module, on screen 1" "x:70 y:50 screen:1" \
            "$(DISPLAY=$two.1 xdotool getmouselocation | sed 's/ window:.*//')"
    fi
done
expect "the X11 module links XCB alone" "" "$(ldd "$build/lib/mivora_x11.so" | grep -E 'libX11|libXtst|libstdc' || true)"
rm -f "$recorder_out" "$trace_file" "$error_file"
wait "$grab_part" || true
grab_checks=1 grab_failures=1
read -r grab_checks grab_failures <"$grab_counts" || printf 'x11: FAIL the grabs'"'"' checks did not end\n' >&2
checks=$((checks + grab_checks)) failures=$((failures + grab_failures))
checks_summary
