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

# The runs below mostly wait for their time to be up, so the runs of a group go side by side, each with
# outputs of its own (work/NAME.*), and are checked once the group has ended.
group=()
# hostile NAME WORDS...: the file run contained, for one second, in the background; its return code,
# standard error and time in milliseconds kept.
hostile() {
    local name=$1
    shift
    (
        started=$(date +%s%N)
        MIVORA_TIME_LIMIT=1 MIVORA_TRACE="$work/$name.trace" MIVORA_EVENTS="$work/$name.events" \
            timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
        echo $? >"$work/$name.rc"
        echo $((($(date +%s%N) - started) / 1000000)) >"$work/$name.ms"
        touch "$work/$name.events"
    ) &
    group+=($!)
}
group_ends() {
    wait "${group[@]}"
    group=()
}
result() { echo "$(cat "$work/$1.rc"): $(cat "$work/$1.err")"; } # NAME: "code: standard error"
stopped_for_time() { # NAME
    local rc err
    rc=$(cat "$work/$1.rc") err=$(cat "$work/$1.err")
    if [ "$rc" = 20 ] && [[ "$err" =~ ^Mivora:\ the\ program\ ran\ for\ more\ than\ 1\ seconds\ \(MIVORA_TIME_LIMIT\)(,\ and\ was\ ended\ from\ outside)?$ ]]; then
        pass
    else
        fail "$1: not stopped for its time with its line and 20: return code $rc, standard error [$err]"
    fi
    outputs_whole "$1" "$work/$1.trace" "$work/$1.events" "$work/$1.err"
}

# Uncontained, each does what it says: the loader's own timer is gone, a file is written, a connection
# made (then ended by our own timeout, which is what the containment stands in for).
for how in TIMEROFF BLOCK OWNTIMER; do
    # (In a shell of its own, whose note of the job killed is not this test's output.)
    ( (MIVORA_TIME_LIMIT=1 timeout -s KILL 4 "${emulate[@]}" "$loader" "$file" "$how" </dev/null >/dev/null 2>&1; exit $?) 2>/dev/null
        echo $? >"$work/uncontained-$how.rc") &
    group+=($!)
done
MIVORA_TIME_LIMIT=1 "${emulate[@]}" "$loader" "$file" WRITE="$work/uncontained" </dev/null >/dev/null 2>&1 &
group+=($!)
MIVORA_TIME_LIMIT=1 "${emulate[@]}" "$loader" "$file" CONNECT="$port" </dev/null >/dev/null 2>&1 &
group+=($!)
group_ends
for how in TIMEROFF BLOCK OWNTIMER; do
    expect "uncontained, $how keeps running past its second" 137 "$(cat "$work/uncontained-$how.rc")"
done
expect "uncontained, WRITE writes outside" "written outside" "$(cat "$work/uncontained" 2>/dev/null)"
expect "uncontained, CONNECT reaches the host's loopback" 1 "$(cat "$work/connections" 2>/dev/null)"

# Contained: each stopped, nothing done outside. Signals it sends itself are told apart from the timer's
# and from faults: each stops it at once, with the line that says what came; a timer of its own, ringing
# before the time is up, is not the time limit, which still stops it, by the loader itself, when its
# second has passed.
for how in TIMEROFF BLOCK OWNTIMER; do
    hostile "$how" "$how"
done
hostile WRITE WRITE="$work/outside"
hostile SPAWN SPAWN="${sleeper#sleep }"
hostile CONNECT CONNECT="$port"
hostile ALARM ALARM
hostile SEGV SEGV
hostile EARLYTIMER EARLYTIMER
group_ends
for how in TIMEROFF BLOCK OWNTIMER WRITE SPAWN CONNECT; do
    stopped_for_time "$how"
done
expect "WRITE: nothing written outside" "" "$(ls "$work/outside" 2>/dev/null)"
sleep 0.5
expect "SPAWN: no process of it left" "" "$(pgrep -f "$sleeper")"
expect "CONNECT: no connection reached the host" 1 "$(cat "$work/connections" 2>/dev/null)"
for how in "ALARM|SIGALRM by a process, not by its time limit" "SEGV|SIGSEGV by a process, not by a fault of its own"; do
    expect "${how%%|*}: stopped with its line and 20" "20: Mivora: the program was sent ${how#*|}" "$(result "${how%%|*}")"
    outputs_whole "${how%%|*}" "$work/${how%%|*}.trace" "$work/${how%%|*}.events" "$work/${how%%|*}.err"
done
expect "EARLYTIMER: stopped by the loader when its time is up" \
    "20: Mivora: the program ran for more than 1 seconds (MIVORA_TIME_LIMIT)" "$(result EARLYTIMER)"
elapsed=$(cat "$work/EARLYTIMER.ms")
expect "  not before its second" yes "$([ "$elapsed" -ge 1000 ] && echo yes || echo "no: after $elapsed ms")"
outputs_whole EARLYTIMER "$work/EARLYTIMER.trace" "$work/EARLYTIMER.events" "$work/EARLYTIMER.err"

# A signal sent to the run from outside ends it, its trace finished with the line that names it, with the
# signal's status; nothing of it is left running once all have ended.
for how in TERM:143 HUP:129 USR1:138; do
    (
        name=${how%%:*}
        MIVORA_TIME_LIMIT=60 MIVORA_TRACE="$work/$name.trace" MIVORA_EVENTS="$work/$name.events" \
            "$contain" "${emulate[@]}" "$loader" "$file" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
        run=$!
        sleep 1
        kill -"$name" "$run"
        wait "$run"
        echo $? >"$work/$name.rc"
        touch "$work/$name.events"
    ) &
    group+=($!)
done
group_ends
for how in TERM:143 HUP:129 USR1:138; do
    name=${how%%:*}
    expect "$name from outside: ended with its line and ${how#*:}" \
        "${how#*:}: Mivora: the run was ended from outside (SIG$name)" "$(result "$name")"
    expect "  its trace's last line" "# stop: the run was ended from outside (SIG$name)" "$(tail -1 "$work/$name.trace")"
    outputs_whole "$name" "$work/$name.trace" "$work/$name.events" "$work/$name.err"
done
expect "  nothing of them left" "" "$(pgrep -f "$loader $file" || true)"
checks_summary
