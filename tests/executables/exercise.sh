#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests' own program file (exerciser.cpp, built by the platform's compiler) through the loader
# on the hosted PowerPC machine, and holds it to what it must do: return 0; print what each call gave,
# its hook's calls and its atexit functions (the last registered first), as the console below says;
# make every call of the table of calls that the loader serves this build's program files through a slot
# or a vector of its own; leave its trace and journal whole.
#   exercise.sh BUILD FILE EMULATOR LOADER CHECKER CALLS_DIR   (CALLS_DIR: where calls.def is)
set -uo pipefail
build=$1 file=$2 emulator=$3 loader=$4 checker=$5 calls=$6
IFS=';' read -r -a emulate <<<"$emulator"
# Every run of a program file, contained as the user's are (scripts/contain.sh).
contain=$(cd "$(dirname "$0")/../.." && pwd)/scripts/contain.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
CHECKS_NAME=$build-exerciser
CHECKER="$emulator;$checker"
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/../../scripts/checks.sh"

common='words: read where they lie
intuition: opened
OpenDevice: 0
DoIO: -3
ReadArgs: parsed, X 5
IoErr: 0
PathPart: +9'
atexits='atexit: third registered, first run
atexit: second
atexit: first registered, last run'
case $build in
amigaos4)
    console="$common
Printf: text 12345
VPrintf: 678
LockPubScreen: 1024x768
DoubleClick: 1 0
selected: Work:Docs/A
selected: Work:Docs/C
hook: Work:Docs/A
hook: Work:Docs/B
hook: Work:Docs/C
hook: Work:
$atexits"
    # The slots the loader fills from the table: methods, both forms of those with a tag list, and
    # the interfaces' own.
    kinds='METHOD|LINEAR|VARIADIC|LOADER'
    column=2
    state='# selected Work:Docs/B
# selected Work:'
    ;;
morphos)
    console="$common
VPrintf: 678
LockPubScreen: 1024x768
DoubleClick: 1 0
$atexits"
    kinds='VECTOR|BYTE_VECTOR|VECTOR_DECLARED'
    column=3
    state='# selected Work:Docs/A
# selected Work:Docs/C'
    ;;
*)
    echo "exercise.sh: no build $build" >&2
    exit 2
    ;;
esac

MIVORA_MACHINE="selected=Work:Docs/A icon=Work:Docs/B selected=Work:Docs/C icon=Work:" \
    MIVORA_TRACE="$work/trace" MIVORA_EVENTS="$work/events" \
    timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" X=5 </dev/null >"$work/out" 2>"$work/err"
rc=$?
touch "$work/events"
expect "return code" 0 "$rc"
expect "standard error" "" "$(cat "$work/err")"
expect "the console" "$console" "$(cat "$work/out")"
outputs_whole "the exerciser" "$work/trace" "$work/events" "$work/err"
expect "the machine's end state: the hook's answers applied" "$state" "$(grep '^# selected ' "$work/trace")"

# AmigaOS 4: a hook that jumps out of Workbench's call, back into the program's main. The call it left
# ends where the program is found back, so marked, with the hook's own call under it; the trace goes on
# at the program's level, and the machine's end state is the same as without the jump.
if [ "$build" = amigaos4 ]; then
    MIVORA_MACHINE="selected=Work:Docs/A icon=Work:Docs/B selected=Work:Docs/C icon=Work:" \
        MIVORA_TRACE="$work/jump.trace" MIVORA_EVENTS="$work/jump.events" \
        timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" X=5 JUMP </dev/null >"$work/jump.out" 2>"$work/jump.err"
    expect "JUMP, out of the hook: return code" 0 "$?"
    touch "$work/jump.events"
    outputs_whole "JUMP" "$work/jump.trace" "$work/jump.events" "$work/jump.err"
    expect "  the call left, then the program's next at its own level" \
        'ChangeWorkbenchSelection("Work:Docs", ptr, WBSELA_GetFullName, TRUE, TAG_END) [unfinished: the program jumped out of its hook]
  VPrintf("hook: %s\n", args) -> 18
VPrintf("jumped out of the hook\n", args) -> 23
ChangeWorkbenchSelection("Work:Docs", ptr, WBSELA_GetFullName, TRUE, TAG_END) -> TRUE' \
        "$(grep -A3 '^ChangeWorkbenchSelection("Work:Docs"' "$work/jump.trace" | head -4)"
    expect "  the calls after it traced at their depth" \
        "$(grep -A40 '^ChangeWorkbenchSelection(NULL' "$work/trace" | grep -v '^#')" \
        "$(grep -A40 '^ChangeWorkbenchSelection(NULL' "$work/jump.trace" | grep -v '^#')"
    expect "  the machine's end state" "$state" "$(grep '^# selected ' "$work/jump.trace")"
fi

# MorphOS: a program that writes the whole of its EmulHandle leaves the machine's own state as it was.
if [ "$build" = morphos ]; then
    MIVORA_MACHINE="selected=Work:Docs/A icon=Work:Docs/B selected=Work:Docs/C icon=Work:" \
        MIVORA_TRACE="$work/scribble.trace" MIVORA_EVENTS="$work/scribble.events" \
        timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" X=5 SCRIBBLE </dev/null >"$work/scribble.out" 2>"$work/scribble.err"
    expect "SCRIBBLE, its EmulHandle written: return code" 0 "$?"
    expect "  standard error" "" "$(cat "$work/scribble.err")"
    expect "  the console" "$console" "$(cat "$work/scribble.out")"
    touch "$work/scribble.events"
    outputs_whole "SCRIBBLE" "$work/scribble.trace" "$work/scribble.events" "$work/scribble.err"
fi

# A program that runs for ever is stopped once its time is up (MIVORA_TIME_LIMIT): one that never calls
# the machine by the host's clock, one that waits by the machine's, one that calls its C library's glue
# (atexit, none of the machine's calls, where the host's clock may ring) without end, each with its line,
# its outputs whole.
for how in "LOOP|the program ran for more than 2 seconds (MIVORA_TIME_LIMIT)" \
    "GLUE|the program ran for more than 2 seconds (MIVORA_TIME_LIMIT)" \
    "WAIT|the program ran for more than 2 seconds (MIVORA_TIME_LIMIT)"; do
    rm -f "$work/forever.events"
    MIVORA_TIME_LIMIT=2 MIVORA_TRACE="$work/forever.trace" MIVORA_EVENTS="$work/forever.events" \
        timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" "${how%%|*}" </dev/null >/dev/null 2>"$work/forever.err"
    expect "${how%%|*}: stopped with 20" 20 "$?"
    expect "  its one line" "Mivora: ${how#*|}" "$(cat "$work/forever.err")"
    touch "$work/forever.events"
    outputs_whole "${how%%|*}" "$work/forever.trace" "$work/forever.events" "$work/forever.err"
done
expect "WAIT: stopped at the same place every run, by the machine's time" 3 "$(grep -c '^Delay(50)$' "$work/forever.trace")"
# Unless set, a program has 300 seconds: the machine's pass at once for one that waits.
MIVORA_TRACE="$work/forever.trace" "$contain" "${emulate[@]}" "$loader" "$file" WAIT </dev/null >/dev/null 2>"$work/forever.err"
expect "WAIT, no time set: 300 seconds of the machine's" "Mivora: the program ran for more than 300 seconds (MIVORA_TIME_LIMIT) 301" \
    "$(cat "$work/forever.err") $(grep -c '^Delay(50)$' "$work/forever.trace")"
# The longest time a program may be given is taken; the first past it, and anything but digits, refused in
# one line (its value escaped) and 20.
MIVORA_TIME_LIMIT=86400 timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" X=5 </dev/null >"$work/limit.out" 2>"$work/limit.err"
expect "MIVORA_TIME_LIMIT=86400, the longest: taken, the program run to its end" \
    "0 atexit: first registered, last run" "$? $(tail -1 "$work/limit.out")$(cat "$work/limit.err")"
for limit in 0 86401 " 5" $'\t5' $'\n5' "5 " "+5" "-4294967295" "4294967297" "99999999999999999999999"; do
    MIVORA_TIME_LIMIT=$limit "$contain" "${emulate[@]}" "$loader" "$file" </dev/null >/dev/null 2>"$work/limit.err"
    rc=$?
    shown=${limit//$'\t'/\\x09}
    shown=${shown//$'\n'/\\n}
    expect "MIVORA_TIME_LIMIT=\"$shown\": one line and 20" \
        "20: Mivora: MIVORA_TIME_LIMIT: \"${shown:0:40}\" is not a number of seconds from 1 to 86400" \
        "$rc: $(cat "$work/limit.err")"
done

# The C library takes as many atexit functions as the loader keeps, 4096, and refuses the first past them;
# all it took run. On MorphOS the start-up registers one of its own first (ixemul's call_fini).
kept=4096
[ "$build" = morphos ] && kept=4095
for asked in $kept $((kept + 1)); do
    MIVORA_TRACE="$work/atexit.trace" MIVORA_EVENTS="$work/atexit.events" \
        timeout 120 "$contain" "${emulate[@]}" "$loader" "$file" ATEXIT="$asked" </dev/null >"$work/atexit.out" 2>"$work/atexit.err"
    expect "ATEXIT=$asked: return code" 0 "$?"
    expect "  $kept taken, each run" "atexit: $asked asked, $kept taken|atexit: $kept taken, $((kept - 4)) ran before this" \
        "$(grep '^atexit: [0-9]' "$work/atexit.out" | paste -sd'|')"
    touch "$work/atexit.events"
    outputs_whole "ATEXIT=$asked" "$work/atexit.trace" "$work/atexit.events" "$work/atexit.err"
done

# One call's output far larger than the program's memory (300 MB from one VPrintf) goes out as it is
# made: all of it, in a small share of that memory (measured inside the sandbox, the loader's largest).
measure='import resource, subprocess, sys
run = subprocess.Popen(sys.argv[1:], stdout=subprocess.PIPE)
size, tail = 0, b""
while chunk := run.stdout.read(1 << 20):
    size, tail = size + len(chunk), (tail + chunk)[-2000:]
run.wait()
print(run.returncode, size, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)
print(tail.decode(errors="replace"))'
timeout 120 "$contain" python3 -c "$measure" "${emulate[@]}" "$loader" "$file" PRINT=30000 </dev/null >"$work/print.out" 2>"$work/print.err"
read -r rc size megabytes <"$work/print.out"
expect "PRINT=30000: return code" 0 "$rc"
expect "  every byte of its output" yes "$([ "${size:-0}" -gt 299970000 ] && grep -qx 'PRINT: 299970000 written' "$work/print.out" && echo yes || echo "no: $size bytes")"
expect "  in less than 64 MB of the host's memory" yes "$([ "${megabytes:-999}" -lt 64 ] && echo yes || echo "no: $megabytes MB")"

# Memory the host does not give the machine, as the program holds block after block (qemu's guest given
# 1 GiB of address space): the run stops with the line that says so, not as the program's doing, and
# what it held is reported.
if [[ "${emulate[0]:-}" == *qemu* ]]; then
    small=("${emulate[0]}" -R 0x40000000 "${emulate[@]:1}")
    rm -f "$work/hold.events"
    MIVORA_TRACE="$work/hold.trace" MIVORA_EVENTS="$work/hold.events" \
        timeout 120 "$contain" "${small[@]}" "$loader" "$file" HOLD=5000000 </dev/null >/dev/null 2>"$work/hold.err"
    expect "HOLD=5000000 in 1 GiB: the host's memory runs out" \
        "20: Mivora: the host cannot give the machine the memory it needs" "$?: $(cat "$work/hold.err")"
    expect "  its trace stops there" "# stop: the host cannot give the machine the memory it needs" \
        "$(grep '^# stop: ' "$work/hold.trace")"
    touch "$work/hold.events"
    outputs_whole "HOLD" "$work/hold.trace" "$work/hold.events" "$work/hold.err"
fi

# A command line far longer than ReadArgs takes reaches the program all the same, whose ReadArgs says so
# (IoErr 120), as the built-in program's does.
long=$(head -c 100000 /dev/zero | tr '\0' A)
MIVORA_TRACE="$work/long.trace" MIVORA_EVENTS="$work/long.events" \
    timeout 60 "$contain" "${emulate[@]}" "$loader" "$file" "X=$long" "$long" "$long" </dev/null >"$work/long.out" 2>"$work/long.err"
expect "a command line of 300 KB: return code" 0 "$?"
expect "  its parse fails, as ReadArgs's of a line too long" "ReadArgs: failed, X -1" \
    "$(grep '^ReadArgs: ' "$work/long.out")"
touch "$work/long.events"
outputs_whole "a command line of 300 KB" "$work/long.trace" "$work/long.events" "$work/long.err"

# A trace many writes long ends whole wherever it goes: a file, standard error, a pipe.
icons=$(for i in $(seq 1500); do printf 'selected=Work:Docs/icon%d ' "$i"; done)
large() { # TRACE-DESTINATION
    MIVORA_MACHINE=$icons MIVORA_TRACE=$1 MIVORA_EVENTS="$work/large.events" \
        timeout 120 "$contain" "${emulate[@]}" "$loader" "$file" X=5 </dev/null >/dev/null
}
rm -f "$work/large.events"
large "$work/large.trace" 2>"$work/large.err"
expect "many icons, the trace to a file: return code" 0 "$?"
outputs_whole "many icons, the trace to a file" "$work/large.trace" "$work/large.events" "$work/large.err"
expect "  the trace is many writes long" yes "$([ "$(stat -c %s "$work/large.trace")" -gt 16384 ] && echo yes || echo no)"
rm -f "$work/large.events"
large - 2>"$work/large.err"
expect "many icons, the trace to standard error: return code" 0 "$?"
outputs_whole "many icons, the trace to standard error" "$work/large.err" "$work/large.events" "$work/large.err"
rm -f "$work/large.events"
large - 2>&1 | cat >"$work/large.piped"
expect "many icons, the trace to a pipe: return code" 0 "${PIPESTATUS[0]}"
outputs_whole "many icons, the trace to a pipe" "$work/large.piped" "$work/large.events" "$work/large.piped"

# The table's calls that this build's program files reach through a slot or a vector.
# A LINEAR entry is two slots, its tag-list form and its variadic one: the trace names both alike, so
# the program makes each once and the call is there twice at least.
table=$(cpp -P -I "$calls" -D'CALL(l,n,c,r,p,a,s,v,res,amigaos4,morphos)=n|amigaos4|morphos' "$calls/calls.def" |
    awk -F'|' -v column="$column" -v kinds="^[(]($kinds)," '$column ~ kinds {
        split($column, kind, /[(,]/); print $1, (kind[2] == "LINEAR" ? 2 : 1) }')
expect "the table has calls for this build" yes "$([ "$(wc -l <<<"$table")" -gt 10 ] && echo yes || echo no)"
while read -r name least; do
    made=$(grep -c "^$name(" "$work/trace")
    expect "calls of $name: at least $least" yes "$([ "$made" -ge "$least" ] && echo yes || echo "no: $made")"
done <<<"$table"
checks_summary
