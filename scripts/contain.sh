#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program file's loader contained: a program file runs in the loader's own process, and its code
# can make the host's system calls itself, so it is given no more than the run needs. In a sandbox of
# bubblewrap's (bwrap): the file system read-only but for the run's own outputs (MIVORA_TRACE and
# MIVORA_EVENTS, and the standard input, output and error it was given), a /dev of its own (null, zero,
# full, the terminals; what is written there stays there), no network, no other process to see or
# signal, a process session of its own, every process of it ended with this one. And held to its time from outside: when
# MIVORA_TIME_LIMIT (300) and a few seconds more have passed, whatever the program did to the loader's
# own timer, the run is ended, its trace finished with the stop line (whole as far as it went), the line
# on standard error, and 20. Any other outcome is the loader's own, passed through.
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
# shellcheck disable=SC2317 # called by the traps below
ended() { # SIGNAL-STATUS: a signal from outside ends the run, and this with it
    kill -TERM "$child" "$sleeper" 2>/dev/null
    wait "$child" 2>/dev/null
    leave "$1"
}
trap 'ended 143' TERM
trap 'ended 129' HUP
trap 'ended 130' INT
finished=""
while [ -z "$finished" ]; do
    wait -n -p finished "$child" "$sleeper"
    status=$?
done
if [ "$finished" = "$child" ]; then
    kill "$sleeper" 2>/dev/null
    leave "$status"
fi
kill -KILL "$child" 2>/dev/null
wait "$child" 2>/dev/null
line="the program ran for more than $limit seconds (MIVORA_TIME_LIMIT), and was ended from outside"
trace=${MIVORA_TRACE:-}
if [ "$trace" = - ]; then
    printf '# stop: %s\n' "$line" >&3
elif [ -f "$trace" ] && [ -s "$trace" ]; then
    # Whole as far as it went: a line the run left cut is taken back before the stop line.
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
    printf '# stop: %s\n' "$line" >>"$trace"
elif [ -p "$trace" ]; then
    # A FIFO's reader had what was written; the stop line follows, if it takes it within a while.
    # shellcheck disable=SC2016 # expanded by the inner shell, bounded by the timeout
    timeout 10 bash -c 'printf "# stop: %s\n" "$2" >>"$1"' _ "$trace" "$line" 2>/dev/null
fi
echo "Mivora: $line" >&3
leave 20
