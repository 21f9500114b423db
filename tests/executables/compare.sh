#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every case of cases.txt twice on the hosted PowerPC machine, by the built-in program and by the
# platform compiler's executable through the loader, and compares the two runs: console, standard error,
# trace, journal and return code, byte for byte. Nothing else may differ than what is listed here, each
# with its reason:
#
#   start-up lines   The trace's lines before `# main` and after `# main returned` (up to the machine's end
#                    state) are each start-up's own. The built-in program's start-up opens what the
#                    platform's would open for a program that does not define its library handles
#                    (intuition.library and workbench.library, on AmigaOS 4), and nothing on MorphOS;
#                    the file's start-up is its C library's: they are checked against FILE_STARTUP below.
#   printf as puts   (MorphOS) The library lines the source prints with printf("...\n") are a call of
#                    puts("...") in the file: the platform's compiler makes that change, as GCC does for
#                    a printf of a plain line. The two calls are compared as the line each prints
#                    (`printf("TEXT\n")` and `puts("TEXT")` both as `line "TEXT"`), their results aside.
#   printf-not-made  (MorphOS) fail=printf fails a call the file never makes: the built-in program's
#                    lines are lost, the file's are printed; both runs return 0.
#   start-up-opens   (AmigaOS 4) intuition.library or workbench.library missing: the built-in program's
#                    start-up ends the run before main, with one line and 20. The file defines its own
#                    handles, so its start-up opens neither and its main runs: Initialize prints its
#                    lines and the run returns 0.
#
#   compare.sh BUILD EXECUTABLE EMULATOR LOADER PROGRAM
set -uo pipefail
build=$1 executable=$2 emulator=$3 loader=$4 program=$5
here=$(cd "$(dirname "$0")" && pwd)
IFS=';' read -r -a emulate <<<"$emulator"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the file's own start-up writes into the trace, before main and after it.
case $build in
amigaos4)
    # lib#U and lib#N: utility.library and newlib.library, named after the libraries the machine booted.
    FILE_STARTUP_BEFORE='Obtain(iface#1) -> 1
OpenLibrary("utility.library", 50) -> lib#U
GetInterface(lib#U, "main", 1, NULL) -> iface#5
OpenLibrary("newlib.library", 52) -> lib#N
GetInterface(lib#N, "main", 1, NULL) -> iface#6
OpenLibrary("dos.library", 50) -> lib#2
GetInterface(lib#2, "main", 1, NULL) -> iface#2'
    FILE_STARTUP_AFTER='DropInterface(iface#2)
CloseLibrary(lib#2)
DropInterface(iface#6)
CloseLibrary(lib#N)
DropInterface(iface#5)
CloseLibrary(lib#U)
Release(iface#1) -> 0'
    ;;
morphos)
    # lib#I: ixemul.library, named after the libraries the machine booted.
    FILE_STARTUP_BEFORE='OpenLibrary("ixemul.library", 49) -> lib#I'
    FILE_STARTUP_AFTER='CloseLibrary(lib#I)'
    ;;
*)
    echo "compare.sh: no build $build" >&2
    exit 2
    ;;
esac

trim() {
    local value=$1
    value=${value#"${value%%[![:space:]]*}"}
    printf '%s' "${value%"${value##*[![:space:]]}"}"
}

# run NAME DESCRIPTION INPUT WORDS... : one run into $work/NAME.{out,err,trace,events,rc}
run() {
    local name=$1 description=$2 input=$3
    shift 3
    printf '%s' "$input${input:+$'\n'}" >"$work/$name.in"
    MIVORA_MACHINE=$description MIVORA_TRACE="$work/$name.trace" MIVORA_EVENTS="$work/$name.events" \
        timeout 60 "${emulate[@]}" "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err"
    echo $? >"$work/$name.rc"
    touch "$work/$name.trace" "$work/$name.events"
}

# The trace's sections: the start-up's lines before main, main's, the start-up's after main, the end.
section() { # FILE before|main|after|end
    if [ "$build" = morphos ]; then
        sed -E 's/^printf\("(.*)\\n"\) -> .*/line "\1"/; s/^puts\("(.*)"\) -> .*/line "\1"/' "$1"
    else
        cat "$1"
    fi | awk -v want="$2" '
        /^# main returned / { part = "after"; if (want == "main") print; next }
        /^# main / { part = "main" }
        part == "after" && /^# / { part = "end" }
        part == "" && /^# boot / { if (want == "end") print; next }
        { p = part == "" ? "before" : part; if (p == want) print }'
}

passed=0 failed=0
fail() {
    echo "FAILED: $build $1: $2"
    [ -n "${3:-}" ] && head -40 <<<"$3" | sed 's/^/    /'
    failed=$((failed + 1))
}

compare_outputs() { # CASE
    local name=$1 what diffs
    declare -A shown=([out]=console [err]="standard error" [events]=journal [rc]="return code")
    for what in out err events rc; do
        if ! diffs=$(diff -u --label built-in --label file "$work/twin.$what" "$work/file.$what"); then
            fail "$name" "the ${shown[$what]} differs" "$diffs"
            return 1
        fi
    done
    for what in main end; do
        if ! diffs=$(diff -u --label built-in --label file <(section "$work/twin.trace" $what) \
            <(section "$work/file.trace" $what)); then
            fail "$name" "the trace differs (main's calls and the end)" "$diffs"
            return 1
        fi
    done
    return 0
}

check_file_startup() { # CASE DESCRIPTION
    local name=$1 diffs booted before after
    [ -s "$work/file.trace" ] || return 0
    booted=$((4 - $(grep -o '\(intuition\|workbench\)=none' <<<"$2" | wc -l)))
    before=$(sed "s/lib#[UI]/lib#$((booted + 1))/g; s/lib#N/lib#$((booted + 2))/g" <<<"$FILE_STARTUP_BEFORE")
    after=$(sed "s/lib#[UI]/lib#$((booted + 1))/g; s/lib#N/lib#$((booted + 2))/g" <<<"$FILE_STARTUP_AFTER")
    if ! diffs=$(diff -u --label expected --label file <(printf '%s\n' "$before") \
        <(section "$work/file.trace" before)); then
        fail "$name" "the file's start-up before main is not newlib's" "$diffs"
        return 1
    fi
    if grep -q '^# main returned' "$work/file.trace" &&
        ! diffs=$(diff -u --label expected --label file <(printf '%s\n' "$after") \
            <(section "$work/file.trace" after)); then
        fail "$name" "the file's start-up after main is not newlib's" "$diffs"
        return 1
    fi
    return 0
}

while IFS='|' read -r name description input words builds difference; do
    name=$(trim "$name")
    [[ -z "$name" || "$name" == \#* ]] && continue
    description=$(trim "$description")
    input=$(trim "$input")
    builds=$(trim "${builds:-}")
    difference=$(trim "${difference:-}")
    [[ -n "$builds" && " $builds " != *" $build "* ]] && continue
    arguments=()
    eval "arguments=($words)"
    run twin "$description" "$input" "$program" "${arguments[@]}"
    run file "$description" "$input" "$loader" "$executable" "${arguments[@]}"
    case $build:$difference in
    *:)
        compare_outputs "$name" && check_file_startup "$name" "$description" && passed=$((passed + 1))
        ;;
    amigaos4:start-up-opens)
        missing=$(sed -n 's/.*\(intuition\|workbench\)=none.*/\1/p' <<<"$description")
        case $missing in
        intuition) expected=$'Unable to open \'intuition.library\' V39\nUnable to acquire IIntuition Interface' ;;
        workbench) expected=$'Unable to open \'workbench.library\' \nUnable to acquire IWorkbench Interface' ;;
        esac
        if [ "$(cat "$work/twin.rc")" != 20 ] || ! grep -q "the start-up cannot open $missing.library" "$work/twin.err"; then
            fail "$name" "the built-in program's start-up did not end the run ($(cat "$work/twin.rc"))" "$(cat "$work/twin.err")"
        elif [ "$(cat "$work/file.rc")" != 0 ] || [ -s "$work/file.err" ] || [ "$(cat "$work/file.out")" != "$expected" ]; then
            fail "$name" "the file did not run main to its end ($(cat "$work/file.rc"))" "$(cat "$work/file.out" "$work/file.err")"
        else
            check_file_startup "$name" "$description" && passed=$((passed + 1))
        fi
        ;;
    morphos:printf-not-made)
        if [ "$(cat "$work/twin.rc"):$(cat "$work/file.rc")" != 0:0 ] || [ -s "$work/twin.out" ] || [ ! -s "$work/file.out" ]; then
            fail "$name" "fail=printf did not fail the built-in program's lines alone" "$(cat "$work/twin.out" "$work/file.out")"
        else
            check_file_startup "$name" "$description" && passed=$((passed + 1))
        fi
        ;;
    *:start-up-opens)
        compare_outputs "$name" && check_file_startup "$name" "$description" && passed=$((passed + 1))
        ;;
    *)
        fail "$name" "no such difference: $difference"
        ;;
    esac
done <"$here/cases.txt"

echo "$build-executable: $passed passed, $failed failed ($executable against the built-in program, in $(basename "$here")/cases.txt)"
exit $((failed > 0))
