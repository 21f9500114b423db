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
#                    lines are lost, the file's are printed; both runs return 0. (And fail=puts one that
#                    the built-in program never makes: the made-up cases below leave both out on MorphOS.)
#   start-up-opens   (AmigaOS 4) intuition.library or workbench.library missing: the built-in program's
#                    start-up ends the run before main, with one line and 20. The file defines its own
#                    handles, so its start-up opens neither and its main runs: Initialize prints its
#                    lines and the run returns 0.
#
# Every run's trace and journal must be whole (CHECKER, mivora_check_outputs). Before the table, the
# comparison is held to runs made to differ on purpose, one channel at a time: each must be told apart.
#
# With --generated SECONDS it runs, instead of the table, cases it makes up (random screens, pointers,
# libraries, icons and drawers, large ones among them, fail= at random calls, words in random order with
# random values, ? with random answers) for that long, compared the same way. The cases come from a
# seed (MIVORA_DIFFERENTIAL_SEED, else the time), which it prints; case N of seed S is the same on
# every run, and MIVORA_DIFFERENTIAL_CASE=N runs it alone: a failing case is printed as that command.
#
# With --part K/N it judges only the table's Kth share of N (its cases K, K+N, K+2N, ... of this build),
# and the comparison's own checks with the first, so that N tests share the table and run side by side.
#
#   compare.sh BUILD EXECUTABLE EMULATOR LOADER PROGRAM CHECKER [--generated SECONDS | --part K/N]
set -uo pipefail
build=$1 executable=$2 emulator=$3 loader=$4 program=$5 checker=$6
arguments_given=("$@")
generated="" part=1 parts=1
[ "${7:-}" = --generated ] && generated=${8:?compare.sh: --generated takes a number of seconds}
if [ "${7:-}" = --part ]; then
    if ! [[ "${8:-}" =~ ^([1-9][0-9]*)/([1-9][0-9]*)$ ]] || [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ]; then
        echo "compare.sh: --part takes K/N, with 1 <= K <= N" >&2
        exit 2
    fi
    part=${BASH_REMATCH[1]} parts=${BASH_REMATCH[2]}
fi
here=$(cd "$(dirname "$0")" && pwd)
contain=$here/../../scripts/contain.sh
builds_known=" amigaos4 morphos "
IFS=';' read -r -a emulate <<<"$emulator"
work=$(mktemp -d)
# An interrupted comparison ends the run under way too (it is a child of ours, not left to run on).
runner=""
trap '[ -z "$runner" ] || kill "$runner" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT HUP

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
# A description larger than an environment string takes goes in a file (MACHINE_FILE).
run() {
    local name=$1 description=$2 input=$3
    shift 3
    printf '%s' "$input${input:+$'\n'}" >"$work/$name.in"
    # The journal is appended to: each run's its own.
    rm -f "$work/$name.trace" "$work/$name.events"
    # The file's run contained, as a user's is (scripts/contain.sh). In the background and waited for,
    # so that a signal to this script is taken at once.
    local contained=()
    [ "$name" != file ] || contained=("$contain")
    MIVORA_MACHINE=$description MIVORA_MACHINE_FILE=${MACHINE_FILE:-} MIVORA_TRACE="$work/$name.trace" \
        MIVORA_EVENTS="$work/$name.events" \
        timeout 60 "${contained[@]}" "${emulate[@]}" "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
    runner=$!
    local status=0
    wait "$runner" || status=$?
    runner=""
    echo "$status" >"$work/$name.rc"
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

passed=0 failed=0 quiet=""
fail() {
    failed=$((failed + 1))
    [ -n "$quiet" ] && return
    echo "FAILED: $build $1: $2"
    [ -n "${3:-}" ] && head -40 <<<"$3" | sed 's/^/    /'
}

# Both runs' outputs whole, each as the run left them.
check_whole() { # CASE
    local which
    local which problem
    for which in twin file; do
        if ! problem=$("${emulate[@]}" "$checker" --trace "$work/$which.trace" --events "$work/$which.events" \
            --error "$work/$which.err" 2>&1); then
            fail "$1" "the ${which/twin/built-in program}'s outputs are not whole" "$problem"
            return 1
        fi
    done
    return 0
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

# The two runs of a case, held to each other and to the difference the case names: 0 when they agree.
judge() { # CASE DESCRIPTION DIFFERENCE
    local name=$1 description=$2 difference=$3 missing expected
    check_whole "$name" || return 1
    case $build:$difference in
    *: | *:start-up-opens)
        if [ "$build:$difference" = amigaos4:start-up-opens ]; then
            missing=$(sed -n 's/.*\(intuition\|workbench\)=none.*/\1/p' <<<"$description")
            case $missing in
            intuition) expected=$'Unable to open \'intuition.library\' V39\nUnable to acquire IIntuition Interface' ;;
            workbench) expected=$'Unable to open \'workbench.library\' \nUnable to acquire IWorkbench Interface' ;;
            esac
            if [ "$(cat "$work/twin.rc")" != 20 ] || ! grep -q "the start-up cannot open $missing.library" "$work/twin.err"; then
                fail "$name" "the built-in program's start-up did not end the run ($(cat "$work/twin.rc"))" "$(cat "$work/twin.err")"
                return 1
            elif [ "$(cat "$work/file.rc")" != 0 ] || [ -s "$work/file.err" ] || [ "$(cat "$work/file.out")" != "$expected" ]; then
                fail "$name" "the file did not run main to its end ($(cat "$work/file.rc"))" "$(cat "$work/file.out" "$work/file.err")"
                return 1
            fi
            check_file_startup "$name" "$description"
            return
        fi
        compare_outputs "$name" && check_file_startup "$name" "$description"
        ;;
    morphos:printf-not-made)
        if [ "$(cat "$work/twin.rc"):$(cat "$work/file.rc")" != 0:0 ] || [ -s "$work/twin.out" ] || [ ! -s "$work/file.out" ]; then
            fail "$name" "fail=printf did not fail the built-in program's lines alone" "$(cat "$work/twin.out" "$work/file.out")"
            return 1
        fi
        check_file_startup "$name" "$description"
        ;;
    *)
        fail "$name" "no such difference: $difference"
        return 1
        ;;
    esac
}

# One case of the table, or of the checks below: both runs, then their judgement.
run_case() { # CASE DESCRIPTION INPUT WORDS
    local arguments=()
    eval "arguments=($4)"
    run twin "$2" "$3" "$program" "${arguments[@]}"
    run file "$2" "$3" "$loader" "$executable" "${arguments[@]}"
}

# The comparison tells apart two runs that differ in any one channel, and a difference that is not the
# one named: a pair that agrees, then one of its files changed, each change on its own.
damaged() { # CASE DESCRIPTION DIFFERENCE WHAT COMMAND... (the change, a command run in the runs' folder)
    local name=$1 description=$2 difference=$3 what=$4 saved
    shift 4
    saved=$(mktemp -d)
    cp "$work"/file.* "$saved"/
    (cd "$work" && "$@")
    quiet=1
    if judge "$name" "$description" "$difference"; then
        quiet=""
        fail "$name" "the comparison did not tell apart $what"
    else
        quiet=""
        failed=$((failed - 1))
        passed=$((passed + 1))
    fi
    cp "$saved"/file.* "$work"/
    rm -rf "$saved"
}
self_checks() {
    local words='X=100 Y=50 CLICK' description='selected=Work:Docs/A'
    run_case self "$description" "" "$words"
    if ! judge "self" "$description" ""; then
        fail self "the runs the comparison is held to do not agree"
        return
    fi
    damaged self "$description" "" "a console line more" sh -c 'echo more >>file.out'
    damaged self "$description" "" "a line of standard error more" sh -c 'echo "Mivora: more" >>file.err'
    damaged self "$description" "" "an event's byte changed" sed -i '1s/bytes=\(.\)/bytes=f\1/' file.events
    damaged self "$description" "" "a call of main's changed" sed -i 's/^DoIO(\(.*\)-> 0$/DoIO(\1-> -1/' file.trace
    damaged self "$description" "" "the machine's end state changed" sed -i 's/^# pointer .*/# pointer 1,1/' file.trace
    damaged self "$description" "" "another return code" sh -c 'echo 5 >file.rc'
    damaged self "$description" "" "a trace cut inside its last line" truncate -s -3 file.trace
    case $build in
    morphos)
        description='fail=printf fail=OpenLibrary'
        run_case self "$description" "" CLICK
        judge self-printf "$description" printf-not-made || fail self-printf "the named difference does not hold"
        damaged self-printf "$description" printf-not-made "a file that printed nothing" truncate -s 0 file.out
        damaged self-printf "$description" "" "printf-not-made where the case does not name it" true
        ;;
    amigaos4)
        description='intuition=none'
        run_case self "$description" "" "X=1 CLICK"
        judge self-opens "$description" start-up-opens || fail self-opens "the named difference does not hold"
        damaged self-opens "$description" start-up-opens "a file whose main did not run" truncate -s 0 file.out
        ;;
    esac
}
# One made-up case, from bash's generator seeded with SEED + N: its description, input and words, and
# the file of icons for a large one, in case_description, case_input, case_words, MACHINE_FILE.
fail_operations=(OpenLibrary GetInterface AllocSysObjectTags AllocVecTags CreateMsgPort CreateIORequest AllocMem
    OpenDevice DoIO AllocDosObject ReadArgs Printf VPrintf LockPubScreen WorkbenchControl ChangeWorkbenchSelection
    puts)
# A value for X or Y into `value`: on the screen, past it, negative, past a WORD, not a number. (Not
# through $(...): a subshell would draw from a generator of its own.)
coordinate() {
    case $((RANDOM % 10)) in
    0) value=$((-(RANDOM % 40000))) ;;
    1) value=$((RANDOM * 3)) ;;
    2) value=0 ;;
    3) value=1O ;;
    *) value=$((RANDOM % 1200)) ;;
    esac
}
make_case() { # SEED N
    RANDOM=$(($1 + $2))
    local width=$((1 + RANDOM % 2000)) height=$((1 + RANDOM % 1500)) words=() i count drawers kind
    case_description="screen=${width}x$height pointer=$((RANDOM % width)),$((RANDOM % height))"
    ((RANDOM % 6)) || case_description+=" pubscreen=none"
    ((RANDOM % 8)) || case_description+=" pubscreen=Paint"
    ((RANDOM % 6)) || case_description+=" intuition=$((30 + RANDOM % 25))"
    ((RANDOM % 6)) || case_description+=" workbench=$((30 + RANDOM % 25))"
    ((RANDOM % 10)) || case_description+=" intuition.iface=none"
    ((RANDOM % 10)) || case_description+=" workbench.iface=none"
    ((RANDOM % 10)) || case_description+=" input=none"
    ((RANDOM % 20)) || case_description+=" colour=red"
    local operation
    for ((i = RANDOM % 3; i > 0; i--)); do
        operation=${fail_operations[RANDOM % ${#fail_operations[@]}]}
        # On MorphOS the file's puts is the built-in program's printf (printf as puts): fail=puts and
        # fail=printf count calls of different functions in the two.
        [ "$build:$operation" = morphos:puts ] && operation=OpenLibrary
        case_description+=" fail=$operation:$((1 + RANDOM % 4))"
    done
    # Icons: none, a few, or (one case in six) enough that the trace is many writes long.
    count=$((RANDOM % 6))
    ((RANDOM % 6)) || count=$((200 + RANDOM % 1500))
    case_icons=$count
    drawers=$((1 + RANDOM % (count + 1)))
    MACHINE_FILE=""
    local icons=""
    for ((i = 0; i < count; i++)); do
        kind=icon
        ((RANDOM % 2)) && kind=selected
        case $((RANDOM % 8)) in
        0) icons+=" $kind=Work:" ;;
        1) icons+=" $kind=Letter$i" ;;
        2) icons+=" \"$kind=Work:My Docs $((i % drawers))/icon $i\"" ;;
        *) icons+=" $kind=Work:D$((i % drawers))/icon$i" ;;
        esac
    done
    if [ "$count" -gt 100 ]; then
        MACHINE_FILE=$work/icons
        printf '%s\n' "$icons" >"$MACHINE_FILE"
    else
        case_description+=$icons
    fi
    local value
    for ((i = RANDOM % 5; i > 0; i--)); do
        coordinate
        case $((RANDOM % 7)) in
        0) words+=(CLICK) ;;
        1) words+=(DOUBLECLICK) ;;
        2) words+=(UNSELECT) ;;
        3) words+=("X=$value") ;;
        4) words+=("Y=$value") ;;
        5) words+=("$value") ;;
        *) words+=("y=$value") ;;
        esac
    done
    case_input=""
    if ((RANDOM % 8 == 0)); then
        case_input="${words[*]}"
        words=("?")
    fi
    case_words="${words[*]}"
}

# The named difference a made-up case has: a machine without intuition.library or workbench.library
# ends the AmigaOS 4 built-in program's run in its start-up.
case_difference() { # DESCRIPTION
    if [ "$build" = amigaos4 ] && [[ " $1 " == *" intuition=none "* || " $1 " == *" workbench=none "* ]]; then
        echo start-up-opens
    fi
}

if [ -n "$generated" ]; then
    seed=${MIVORA_DIFFERENTIAL_SEED:-$(date +%s)}
    echo "$build-differential: seed $seed"
    first=0 last=""
    if [ -n "${MIVORA_DIFFERENTIAL_CASE:-}" ]; then
        first=$MIVORA_DIFFERENTIAL_CASE last=$MIVORA_DIFFERENTIAL_CASE
    fi
    started=$SECONDS
    for ((n = first; ; n++)); do
        [ -n "$last" ] && [ "$n" -gt "$last" ] && break
        [ -z "$last" ] && [ $((SECONDS - started)) -ge "$generated" ] && break
        make_case "$seed" "$n"
        before=$failed
        run_case "generated $n" "$case_description" "$case_input" "$case_words"
        judge "generated $n" "$case_description" "$(case_difference "$case_description")" && passed=$((passed + 1))
        if [ "$failed" -ne "$before" ]; then
            echo "    MIVORA_MACHINE='$case_description'${MACHINE_FILE:+ and $case_icons icons in MIVORA_MACHINE_FILE}, input '$case_input', words: $case_words"
            printf '    reproduce: MIVORA_DIFFERENTIAL_SEED=%s MIVORA_DIFFERENTIAL_CASE=%s' "$seed" "$n"
            printf ' %q' "$0" "${arguments_given[@]}"
            echo
        fi
    done
    echo "$build-differential: $passed passed, $failed failed ($((passed + failed)) generated cases of seed $seed in $((SECONDS - started)) s)"
    exit $((failed > 0))
fi

[ "$part" -eq 1 ] && self_checks
self_passed=$passed self_failed=$failed
passed=0 failed=0

# How many cases the table holds for this build, and of them this part's, counted apart from the loop
# that runs them.
read -r all_listed listed < <(awk -F'|' -v build="$build" -v part="$part" -v parts="$parts" '
    /^[[:space:]]*(#|$)/ { next }
    { n = split($5, words, /[[:space:]]+/); mine = 1
      for (i = 1; i <= n; i++) if (words[i] != "") { mine = 0; break }
      for (i = 1; i <= n; i++) if (words[i] == build) mine = 1
      if (mine) { count++; if ((count - 1) % parts == part - 1) ours++ } }
    END { print count + 0, ours + 0 }' "$here/cases.txt")
index=0
while IFS='|' read -r name description input words builds difference; do
    name=$(trim "$name")
    [[ -z "$name" || "$name" == \#* ]] && continue
    description=$(trim "$description")
    input=$(trim "$input")
    builds=$(trim "${builds:-}")
    difference=$(trim "${difference:-}")
    unknown=""
    for word in $builds; do
        [[ "$builds_known" == *" $word "* ]] || unknown+=" $word"
    done
    if [ -n "$unknown" ]; then
        fail "$name" "BUILDS names no build:$unknown (the builds are$builds_known)"
        continue
    fi
    [[ -n "$builds" && " $builds " != *" $build "* ]] && continue
    index=$((index + 1))
    [ $(((index - 1) % parts)) -eq $((part - 1)) ] || continue
    run_case "$name" "$description" "$input" "$words"
    judge "$name" "$description" "$difference" && passed=$((passed + 1))
done <"$here/cases.txt"
if [ $((passed + failed)) -ne "$listed" ]; then
    fail table "$((passed + failed)) cases judged of the $listed that cases.txt lists for $build (part $part of $parts)"
fi
if [ "$self_failed" -ne 0 ]; then
    failed=$((failed + self_failed))
fi

[ "$part" -eq 1 ] && echo "$build-executable: comparison checks: $self_passed passed, $self_failed failed"
share=""
[ "$parts" -eq 1 ] || share=", part $part of $parts of its $all_listed"
echo "$build-executable: $passed passed, $failed failed ($listed cases of $(basename "$here")/cases.txt$share, $executable against the built-in program)"
exit $((failed > 0))
