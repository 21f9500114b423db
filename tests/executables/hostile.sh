#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile program files (hostile.cpp, built by the platform's compiler), each run contained as the user's
# are (scripts/contain.sh): one that switches the loader's timer off, one that blocks its signal, one
# that sets a timer of its own over it, one that writes a file outside, one that starts a host process,
# one that connects to the host's loopback. Each must be stopped for its time, with its line, its trace
# whole as far as it went, and 20; and nothing may reach the host: no file, no process left, no
# connection; the signals it sends itself, and a timer of its own, told apart from the loader's. The same
# files run uncontained first, where each shows that it does what it says (which is why the containment
# is there).
#   hostile.sh BUILD FILE EMULATOR LOADER CHECKER
set -uo pipefail
build=$1 file=$2 emulator=$3 loader=$4 checker=$5
IFS=';' read -r -a emulate <<<"$emulator"
contain=$(cd "$(dirname "$0")/../.." && pwd)/scripts/contain.sh
work=$(mktemp -d)
listener=""
# The host process SPAWN would start: a sleep of this build's own length, told apart from another's.
sleeper="sleep 3133$([ "$build" = morphos ] && echo 8 || echo 7)"
trap '[ -z "$listener" ] || kill "$listener" 2>/dev/null; pkill -f "$sleeper" 2>/dev/null; rm -rf "$work"' EXIT
CHECKS_NAME=$build-hostile
CHECKER="$emulator;$checker"
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/../../scripts/checks.sh"

# A listener on the host's loopback that counts who connects.
port_file=$work/port
python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
open(sys.argv[1], "w").write("%d\n" % s.getsockname()[1])
n = 0
while True:
    c, _ = s.accept()
    n += 1
    open(sys.argv[2], "w").write("%d\n" % n)
    c.close()
' "$port_file" "$work/connections" &
listener=$!
for _ in $(seq 50); do [ -s "$port_file" ] && break; sleep 0.1; done
port=$(cat "$port_file")

# hostile WORDS...: the file run contained, for one second; its return code and standard error kept.
hostile() {
    MIVORA_TIME_LIMIT=1 MIVORA_TRACE="$work/trace" MIVORA_EVENTS="$work/events" \
        timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" "$@" </dev/null >"$work/out" 2>"$work/err"
    echo $? >"$work/rc"
    touch "$work/events"
}
stopped_for_time() { # WHAT
    local rc err
    rc=$(cat "$work/rc") err=$(cat "$work/err")
    if [ "$rc" = 20 ] && [[ "$err" =~ ^Mivora:\ the\ program\ ran\ for\ more\ than\ 1\ seconds\ \(MIVORA_TIME_LIMIT\)(,\ and\ was\ ended\ from\ outside)?$ ]]; then
        pass
    else
        fail "$1: not stopped for its time with its line and 20: return code $rc, standard error [$err]"
    fi
    outputs_whole "$1" "$work/trace" "$work/events" "$work/err"
}

# Uncontained, each does what it says: the loader's own timer is gone, a file is written, a connection
# made (then ended by our own timeout, which is what the containment stands in for).
for how in TIMEROFF BLOCK OWNTIMER; do
    # (In a shell of its own, whose note of the job killed is not this test's output.)
    (MIVORA_TIME_LIMIT=1 timeout -s KILL 4 "${emulate[@]}" "$loader" "$file" "$how" </dev/null >/dev/null 2>&1; exit $?) 2>/dev/null
    expect "uncontained, $how keeps running past its second" 137 "$?"
done
MIVORA_TIME_LIMIT=1 "${emulate[@]}" "$loader" "$file" WRITE="$work/uncontained" </dev/null >/dev/null 2>&1
expect "uncontained, WRITE writes outside" "written outside" "$(cat "$work/uncontained" 2>/dev/null)"
MIVORA_TIME_LIMIT=1 "${emulate[@]}" "$loader" "$file" CONNECT="$port" </dev/null >/dev/null 2>&1
expect "uncontained, CONNECT reaches the host's loopback" 1 "$(cat "$work/connections" 2>/dev/null)"

# Contained: each stopped, nothing done outside.
for how in TIMEROFF BLOCK OWNTIMER; do
    hostile "$how"
    stopped_for_time "$how"
done
hostile WRITE="$work/outside"
stopped_for_time WRITE
expect "WRITE: nothing written outside" "" "$(ls "$work/outside" 2>/dev/null)"
hostile SPAWN="${sleeper#sleep }"
stopped_for_time SPAWN
sleep 0.5
expect "SPAWN: no process of it left" "" "$(pgrep -f "$sleeper")"
hostile CONNECT="$port"
stopped_for_time CONNECT
expect "CONNECT: no connection reached the host" 1 "$(cat "$work/connections" 2>/dev/null)"

# Signals it sends itself are told apart from the timer's and from faults: each stops it at once, with the
# line that says what came; a timer of its own, ringing before the time is up, is not the time limit,
# which still stops it, by the loader itself, when its second has passed.
for how in "ALARM|SIGALRM by a process, not by its time limit" "SEGV|SIGSEGV by a process, not by a fault of its own"; do
    hostile "${how%%|*}"
    expect "${how%%|*}: stopped with its line and 20" "20: Mivora: the program was sent ${how#*|}" \
        "$(cat "$work/rc"): $(cat "$work/err")"
    outputs_whole "${how%%|*}" "$work/trace" "$work/events" "$work/err"
done
# A signal sent to the run from outside ends it, its trace finished with the line that names it, with the
# signal's status; nothing of it is left running.
for how in TERM:143 HUP:129 USR1:138; do
    MIVORA_TIME_LIMIT=60 MIVORA_TRACE="$work/trace" MIVORA_EVENTS="$work/events" \
        "$contain" "${emulate[@]}" "$loader" "$file" </dev/null >"$work/out" 2>"$work/err" &
    run=$!
    sleep 1
    kill -"${how%%:*}" "$run"
    wait "$run"
    expect "${how%%:*} from outside: ended with its line and ${how#*:}" \
        "${how#*:}: Mivora: the run was ended from outside (SIG${how%%:*})" "$?: $(cat "$work/err")"
    expect "  its trace's last line" "# stop: the run was ended from outside (SIG${how%%:*})" "$(tail -1 "$work/trace")"
    touch "$work/events"
    outputs_whole "${how%%:*}" "$work/trace" "$work/events" "$work/err"
    expect "  nothing of it left" "" "$(pgrep -f "$loader $file" || true)"
done

started=$(date +%s%N)
hostile EARLYTIMER
elapsed=$((($(date +%s%N) - started) / 1000000))
expect "EARLYTIMER: stopped by the loader when its time is up" \
    "20: Mivora: the program ran for more than 1 seconds (MIVORA_TIME_LIMIT)" "$(cat "$work/rc"): $(cat "$work/err")"
expect "  not before its second" yes "$([ "$elapsed" -ge 1000 ] && echo yes || echo "no: after $elapsed ms")"
outputs_whole EARLYTIMER "$work/trace" "$work/events" "$work/err"
checks_summary
