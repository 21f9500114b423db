#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds every configuration and runs every test: the suites natively, on
# 32-bit big-endian PowerPC under qemu, with AddressSanitizer and UndefinedBehaviorSanitizer, and
# built by clang; valgrind on both programs; the fuzz targets; both programs on a real X server; the
# platforms' real builds, AROS, the release; and every command the README and docs/ show.
set -euo pipefail
cd "$(dirname "$0")/.."
case $PWD in
*'"'*)
    echo "test-all: the project's path cannot hold a \" (CMake cannot configure there): $PWD" >&2
    exit 1
    ;;
esac
scripts/deps.sh all
# The platforms' own compilers: the user's on PATH first, then the project's toolchains.
. scripts/toolchains-env.sh
status_before=$(git status --porcelain 2>/dev/null || true)
jobs=$(nproc)
fuzz_seconds=${MIVORA_FUZZ_SECONDS:-60}
summary=()
passed_total=0
# One compiler cache for the whole run, inside its build tree: each configuration, the release's build and
# the docs check's fresh clones compile through it, so that what one compiled the others take.
export MIVORA_CCACHE_DIR=$PWD/build/ccache
# Warnings are errors in every build of the run, the docs check's clones among them: their compiles are
# then the same as the configurations', and taken from the cache.
export MIVORA_WERROR=ON
# Each stage's wall time, for the summary.
stage_times=() stage_name="" stage_started=$SECONDS
stage() { # NAME: the stage under way ends, NAME begins
    [ -z "$stage_name" ] || stage_times+=("$stage_name $(((SECONDS - stage_started) / 60))m$(printf '%02d' $(((SECONDS - stage_started) % 60)))s")
    stage_name=$1 stage_started=$SECONDS
}

# The tests a JUnit report of ctest's says were run and passed.
junit_passed() {
    python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as tree
cases = tree.parse(sys.argv[1]).getroot().iter("testcase")
print(sum(1 for case in cases if case.get("status") == "run" and case.find("failure") is None))
PY
}

# Configurations built ahead, in the background at the lowest priority, one after another: while the
# tests of one mostly wait (time limits, servers, the explorations' seconds), the next ones compile on
# the idle cores. Each writes its status to DIR/ahead.status when it ends; its logs are DIR/ahead-*.log.
ahead="" ahead_dirs=()
trap '[ -z "$ahead" ] || kill -- -"$ahead" 2>/dev/null || true' EXIT
build_ahead() { # build dir, cmake arguments... (CC and CXX as the suite will have them)
    local dir=$1
    shift
    mkdir -p "$dir"
    local status=0
    nice -n 19 cmake -S . -B "$dir" -DMIVORA_WERROR=ON -DMIVORA_CCACHE_DIR="$MIVORA_CCACHE_DIR" "$@" \
        >"$dir/ahead-configure.log" 2>&1 &&
        nice -n 19 cmake --build "$dir" -j"$jobs" >"$dir/ahead-build.log" 2>&1 || status=$?
    echo "$status" >"$dir/ahead.status"
}
# A configuration built ahead, waited for: a failure of its build is the suite's.
wait_ahead() { # build dir
    [[ " ${ahead_dirs[*]} " == *" $1 "* ]] || return 0
    while [ ! -e "$1/ahead.status" ] && kill -0 "$ahead" 2>/dev/null; do
        sleep 1
    done
    if [ "$(cat "$1/ahead.status" 2>/dev/null)" != 0 ]; then
        cat "$1/ahead-configure.log" >&2
        tail -50 "$1/ahead-build.log" >&2
        exit 1
    fi
}

suite() { # name, build dir, cmake arguments...
    local name=$1 dir=$2
    shift 2
    echo "== $name: configure and build ($dir)"
    wait_ahead "$dir"
    # Each configuration's logs stay in its own build folder.
    mkdir -p "$dir"
    cmake -S . -B "$dir" -DMIVORA_WERROR=ON -DMIVORA_CCACHE_DIR="$MIVORA_CCACHE_DIR" "$@" >"$dir/configure.log" 2>&1 ||
        { cat "$dir/configure.log" >&2; exit 1; }
    cmake --build "$dir" -j"$jobs" >"$dir/build.log" 2>&1 || { tail -50 "$dir/build.log" >&2; exit 1; }
    grep -h "no platform compiler" "$dir/configure.log" | sed 's/^-- //' || true
    echo "== $name: test"
    local status=0
    # Every case its own test, run side by side, two a core: many of them mostly wait (the explorations'
    # seconds, the program files' time limits), and would hold a core idle. The counts from ctest's report.
    (cd "$dir" && ctest -V -j"$((jobs * 2))" --timeout 1200 --output-junit ctest.xml) >"$dir/ctest.log" 2>&1 || status=$?
    grep -E "tests passed|tests failed|FAILED|: FAIL |fault sweep|-ppc: |-executable: |-exerciser: |-differential: |mutated-files: |bad-executables: |newlib: |morphos-vectors: |no platform compiler" "$dir/ctest.log" | sed 's/^[0-9]*: //' || true
    if [ "$status" -ne 0 ]; then
        # Only the first failures: the reader's early end is no fault of the run's.
        grep -B3 -A15 "Failure" "$dir/ctest.log" | head -80 >&2 || true
        exit 1
    fi
    local passed faults
    passed=$(junit_passed "$dir/ctest.xml")
    faults=$(sed -n 's/.*fault sweep: \([0-9]*\) faults injected.*/\1/p' "$dir/ctest.log" | awk '{ s += $1 } END { print s + 0 }')
    passed_total=$((passed_total + passed))
    summary+=("$(printf '%-10s %4d tests passed, %3d faults injected by the sweep' "$name" "$passed" "$faults")")
}

stage format
echo "== format"
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "sources follow .clang-format"
git ls-files "*.sh" | xargs shellcheck -x
echo "scripts pass shellcheck"

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

stage native
suite native build
# The platforms' own compilers are run once, by the native configuration.
# The PowerPC machine's loader runs the AmigaOS 4 executable the native configuration built: the one the
# release packs.
executable=()
[ -f build/amigaos4-ppc/Mivora ] && executable=(-DMIVORA_AMIGAOS4_EXECUTABLE="$PWD/build/amigaos4-ppc/Mivora")
[ -f build/morphos-ppc/Mivora ] && executable+=(-DMIVORA_MORPHOS_EXECUTABLE="$PWD/build/morphos-ppc/Mivora")
# The sanitizer's and clang's configurations compile ahead, beside the PowerPC suite, in a process group of
# their own (ended with the run).
sanitize_options=(-DMIVORA_SANITIZE=ON -DMIVORA_PLATFORM_COMPILERS=OFF)
clang_options=(-DMIVORA_FUZZ=ON -DMIVORA_PLATFORM_COMPILERS=OFF)
ahead_dirs=(build-asan build-fuzz)
for dir in "${ahead_dirs[@]}"; do rm -f "$dir/ahead.status"; done
set -m
(
    build_ahead build-asan "${sanitize_options[@]}"
    CC=clang-14 CXX=clang++-14 build_ahead build-fuzz "${clang_options[@]}"
) &
ahead=$!
set +m
stage powerpc
suite powerpc build-ppc --toolchain cmake/powerpc-linux-gnu.cmake -DMIVORA_PLATFORM_COMPILERS=OFF "${executable[@]}"
stage sanitize
suite sanitize build-asan "${sanitize_options[@]}"
stage clang
CC=clang-14 CXX=clang++-14 suite clang build-fuzz "${clang_options[@]}"

stage valgrind
echo "== valgrind"
valgrind_line=$(scripts/valgrind.sh build | tail -1)
echo "$valgrind_line"
stage fuzz
echo "== fuzz (${fuzz_seconds}s a target)"
scripts/fuzz.sh build-fuzz "$fuzz_seconds" | tee build-fuzz/fuzz.summary
stage x11
echo "== x11"
x11_line=$(scripts/x11-test.sh build | tail -1)
echo "$x11_line"
x11_passed=$(sed -n 's/^x11: \([0-9]*\) passed.*/\1/p' <<<"$x11_line")
x11s_line=$(scripts/x11-sanitized.sh build-asan | tail -1)
echo "$x11s_line"
x11s_passed=$(sed -n 's/^x11-sanitized: \([0-9]*\) passed.*/\1/p' <<<"$x11s_line")
stage aros
echo "== aros"
aros_line=$(scripts/aros-test.sh build | tail -1)
echo "$aros_line"
aros_passed=$(sed -n 's/^aros: \([0-9]*\) passed.*/\1/p' <<<"$aros_line")
# The model held to AROS on cases made up from a seed, which the line prints.
arosd_line=$(scripts/aros-differential.sh build | tail -1)
echo "$arosd_line"
arosd_passed=$(sed -n 's/^aros-differential: \([0-9]*\) passed.*/\1/p' <<<"$arosd_line")
stage release
echo "== release"
release_rc=0
# A tree with changes not committed makes a test release, whose archives' names say so.
release_test=""
[ -z "$(git status --porcelain --untracked-files=no 2>/dev/null)" ] || release_test=1
# A reserved documentation address as the uploader's, in the sites' form with a name; an author whose
# name holds what a substitution could take for something else (&). Each 64 characters: its header line,
# the label padded to 14, at the sites' 78 (the archives' check refuses one character more).
release_uploader="releases@example.org (Tom & Jerry, who pack Mivora for the site)"
release_author="Tom & Jerry, the cat and the mouse who wrote Mivora, and friends"
MIVORA_RELEASE_TEST=$release_test MIVORA_UPLOADER=$release_uploader MIVORA_AUTHOR=$release_author \
    scripts/release.sh >build/release.log 2>&1 ||
    release_rc=$?
if [ "$release_rc" -eq 3 ]; then
    release_line="release: 0 passed, 0 failed (left out: $(grep -m1 'release:' build/release.log))"
elif [ "$release_rc" -ne 0 ]; then
    cat build/release.log >&2
    exit 1
else
    release_line=$(MIVORA_RELEASE_TEST=$release_test MIVORA_UPLOADER=$release_uploader MIVORA_AUTHOR=$release_author \
        tests/release/check-archives.sh dist build | tail -1)
fi
echo "$release_line"
release_passed=$(sed -n 's/^release: \([0-9]*\) passed.*/\1/p' <<<"$release_line")

stage docs
echo "== docs"
# Every command block of the README and docs/, run as written in fresh clones (a machine with the
# toolchains, and one without), last: its clones build everything again.
docs_rc=0
python3 tests/docs/doc_commands.py "$PWD" "$(mktemp -d /tmp/mivora-docs.XXXXXX)" >build/doc-commands.log 2>&1 ||
    docs_rc=$?
grep -E "^(FAIL|not run|doc-commands)" build/doc-commands.log || true
# A failure's own lines last, where a reader of the run's end sees them.
[ "$docs_rc" -eq 0 ] || { grep -v "^FAIL\|^    | " build/doc-commands.log | tail -20; grep "^FAIL\|^    | " build/doc-commands.log; } >&2
[ "$docs_rc" -eq 0 ] || exit 1
docs_line=$(tail -1 build/doc-commands.log)
docs_passed=$(sed -n 's/^doc-commands: \([0-9]*\) passed.*/\1/p' <<<"$docs_line")

stage ""
echo
echo "Summary"
echo "  stages: ${stage_times[*]} (${SECONDS}s in all)"
printf '  %s\n' "${summary[@]}"
echo "  $valgrind_line"
echo "  $(tail -1 build-fuzz/fuzz.summary)"
echo "  $x11_line"
echo "  $x11s_line"
echo "  $aros_line"
echo "  $arosd_line"
echo "  $release_line"
echo "  $docs_line"
echo "$((passed_total + x11_passed + x11s_passed + aros_passed + arosd_passed + release_passed + docs_passed)) passed, 0 failed"
# Everything a run writes stays out of the repository: git sees nothing it did not see before.
if [ "$(git status --porcelain 2>/dev/null)" != "$status_before" ]; then
    echo "the test run left files in the repository:" >&2
    diff <(echo "$status_before") <(git status --porcelain) >&2 || true
    exit 1
fi
