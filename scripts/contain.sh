#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program file's loader contained: a program file runs in the loader's own process, and its code
# can make the host's system calls itself, so it is given no more than the run needs. In a sandbox of
# bubblewrap's (bwrap): the file system read-only but for the run's own outputs (MIVORA_TRACE and
# MIVORA_EVENTS, and the standard input, output and error it was given), a /dev of its own (null, zero,
# full, the terminals; what is written there stays there), no network, no other process to see or
# signal, a process session of its own, every process of it ended with this one. And held to its time
# from outside: when MIVORA_TIME_LIMIT (300) and a few seconds more have passed, whatever the program did
# to the loader's own timer, the run is ended, its trace finished with the stop line (whole as far as it
# went), the line on standard error, and 20. A TERM, HUP, INT, USR1 or USR2 sent to this script ends the
# run the same way, its line naming the signal, with the signal's status (143 for TERM). Any other
# outcome is the loader's own, passed through.
#   contain.sh LOADER-COMMAND...
set -u
if ! command -v bwrap >/dev/null; then
    echo "Mivora: a program file runs only in a sandbox, and bwrap (Debian's bubblewrap) is not here" >&2
    exit 20
fi
limit=${MIVORA_TIME_LIMIT:-300}
# A value the loader refuses is refused by it, with its line: the time here is then the default's.
[[ "$limit" =~ ^[0-9]{1,5}$ ]] && ((10#$limit >= 1 && 10#$limit <= 86400)) && limit=$((10#$limit)) || limit=300
# The loader stops a program itself when its time is up, and writes its outputs whole: this waits a
# little longer, for a program that kept the loader from doing so.
deadline=$((limit + 5))

# The run's output files, writable where they are; made first, so that they can be bound.
binds=()
made=()
for output in "${MIVORA_TRACE:-}" "${MIVORA_EVENTS:-}"; do
    if [ -z "$output" ] || [ "$output" = - ]; then
        continue
    fi
    if [ ! -e "$output" ]; then
        : >>"$output" 2>/dev/null || continue
        made+=("$output")
    fi
    # A file or a FIFO, nothing else: a folder named as an output stays read-only (the loader says it
    # cannot write there).
    [ -f "$output" ] || [ -p "$output" ] || continue
    path=$(realpath -- "$output" 2>/dev/null) || continue
    binds+=(--bind "$path" "$path")
done

# leave STATUS: an output made here only to be bound, and left empty, goes again (a file the loader
# refused to run writes none).
leave() {
    local output
    for output in "${made[@]}"; do
        [ -f "$output" ] && [ ! -s "$output" ] && rm -f -- "$output"
    done
    exit "$1"
}

# The shell's own standard error kept apart (on 3): its note of a job it killed is not the run's output.
# The standard input passed on as given (a job in the background would otherwise read /dev/null).
exec 3>&2 2>/dev/null
bwrap --ro-bind / / --dev /dev --proc /proc "${binds[@]}" --unshare-net --unshare-ipc \
    --unshare-pid --new-session --die-with-parent -- "$@" <&0 2>&3 3>&- &
child=$!
sleep "$deadline" &
sleeper=$!

# Ends the sandbox: bwrap, then (as bwrap ends) the sandbox's first process, and every process in it
# with that; waited for, so that nothing of it writes after.
stop_sandbox() {
    local inner
    inner=$(pgrep -P "$child" 2>/dev/null | head -1)
    kill -KILL "$child" "$sleeper" 2>/dev/null
    wait "$child" 2>/dev/null
    for _ in $(seq 200); do
        if [ -z "$inner" ] || ! kill -0 "$inner" 2>/dev/null; then
            break
        fi
        sleep 0.05
    done
}

# finish_outputs LINE: the run ended from outside; its trace finished with the stop line (whole as far as
# it went), the line on standard error.
finish_outputs() {
    local trace=${MIVORA_TRACE:-}
    if [ "$trace" = - ]; then
        printf '# stop: %s\n' "$1" >&3
    elif [ -f "$trace" ] && [ -s "$trace" ]; then
        # A line the run left cut is taken back before the stop line.
        python3 - "$trace" 2>&3 <<'PY'
import os, sys
with open(sys.argv[1], "rb+") as f:
    size = f.seek(0, os.SEEK_END)
    tail = b""
    while size and b"\n" not in tail:
        step = min(size, 65536)
        size -= step
        f.seek(size)
        tail = f.read(step) + tail
    f.truncate(size + tail.rfind(b"\n") + 1 if b"\n" in tail else 0)
PY
        printf '# stop: %s\n' "$1" >>"$trace"
    elif [ -p "$trace" ]; then
        # A FIFO's reader had what was written; the stop line follows, if it takes it within a while.
        # shellcheck disable=SC2016 # expanded by the inner shell, bounded by the timeout
        timeout 10 bash -c 'printf "# stop: %s\n" "$2" >>"$1"' _ "$trace" "$1" 2>/dev/null
    fi
    echo "Mivora: $1" >&3
}

# shellcheck disable=SC2317 # called by the traps below
ended() { # SIGNAL STATUS: a signal from outside ends the run, and this with it
    stop_sandbox
    finish_outputs "the run was ended from outside ($1)"
    leave "$2"
}
trap 'ended SIGTERM 143' TERM
trap 'ended SIGHUP 129' HUP
trap 'ended SIGINT 130' INT
trap 'ended SIGUSR1 138' USR1
trap 'ended SIGUSR2 140' USR2
finished=""
while [ -z "$finished" ]; do
    wait -n -p finished "$child" "$sleeper"
    status=$?
done
if [ "$finished" = "$child" ]; then
    kill "$sleeper" 2>/dev/null
    leave "$status"
fi
stop_sandbox
finish_outputs "the program ran for more than $limit seconds (MIVORA_TIME_LIMIT), and was ended from outside"
leave 20
