#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Mutation testing: what the tests miss. Builds the native test binaries with Mull's compiler plugin
# (clang 16, in build-mull/), mutating only the files chosen: those a change touches against BASE (by
# default where the branch left main, or the last commit on main), or every .cpp file of the folders
# (or files) named. Runs both test binaries under mull-runner, side by side, once per mutant; a mutant counts as
# killed when either binary's tests fail with it. Prints each surviving mutant (file:line:column and the
# change), then the score, per folder and in all. Not part of the test command: over platform/hosted/ and
# src/ it takes a while (docs/testing.md says how long).
#   mutate.sh [--base COMMIT] [--workers N] [FOLDER | FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
base="" workers=$(nproc) folders=()
while [ $# -gt 0 ]; do
    case $1 in
    --base) base=${2:?mutate.sh: --base takes a commit}; shift 2 ;;
    --workers) workers=${2:?mutate.sh: --workers takes a number}; shift 2 ;;
    -*) echo "usage: $0 [--base COMMIT] [--workers N] [FOLDER...]" >&2; exit 2 ;;
    *) folders+=("${1%/}"); shift ;;
    esac
done
[[ "$workers" =~ ^[1-9][0-9]*$ ]] || { echo "mutate.sh: --workers takes a number" >&2; exit 2; }
scripts/deps.sh mutate
mull_bin=$(bash scripts/toolchains.sh 2>/dev/null | sed -n 's/^MULL_BIN=//p')
if [ ! -x "$mull_bin/mull-runner-16" ]; then
    echo "mutate.sh: no Mull (the toolchains folder's mull-llvm16-debian12.tar.xz, installed by its install.sh)" >&2
    exit 3
fi
plugin=$(dirname "$mull_bin")/lib/mull-ir-frontend-16

# The files to mutate: the machine's, the tool's and the bindings' sources, never the tests'.
if ((${#folders[@]})); then
    files=$(git ls-files -- "${folders[@]}" | grep '\.cpp$' || true)
else
    if [ -z "$base" ]; then
        base=$(git merge-base HEAD main 2>/dev/null || true)
        [ "$base" != "$(git rev-parse HEAD)" ] || base=HEAD~1
    fi
    files=$({ git diff --name-only "$base" -- '*.cpp'; git ls-files --others --exclude-standard -- '*.cpp'; } | sort -u)
fi
files=$(grep -E '^(src|platform)/' <<<"$files" || true)
if [ -z "$files" ]; then
    echo "mutate: no source of the tool or the platform to mutate${base:+ since $base}"
    exit 0
fi
build="build-mull"
mkdir -p "$build"
# Mull's configuration: its default mutators, the chosen files as anchored patterns.
{
    echo "mutators:"
    echo "  - cxx_default"
    echo "includePaths:"
    # Each path as a pattern: its characters that a pattern reads otherwise, escaped.
    python3 -c 'import re, sys
for line in sys.stdin.read().split():
    print("  - \x27^%s$\x27" % re.escape(sys.argv[1] + "/" + line))' "$root" <<<"$files"
    echo "excludePaths:"
    echo "  - '^$root/tests/'"
    echo "timeout: 60000"
} >"$build/mull.yml"
export MULL_CONFIG=$PWD/$build/mull.yml
echo "== mutate: building $(wc -l <<<"$files") files' mutants into $build"
# No compiler cache: the mutants are made as each unit compiles, from the files chosen this time. With
# libstdc++'s own checks, as the sanitizer build has them: a mutant that reads past a string or a vector
# ends the run.
CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIVORA_PLATFORM_COMPILERS=OFF -DMIVORA_CCACHE_DIR= \
    -DCMAKE_CXX_FLAGS="-fpass-plugin=$plugin -g -grecord-command-line -D_GLIBCXX_ASSERTIONS" >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
# Every unit again: a unit built before with other files chosen holds mutants of those.
cmake --build "$build" --clean-first -j"$workers" --target mivora_amigaos4_tests mivora_morphos_tests \
    mivora_amigaos4 mivora_morphos mivora_check_outputs >"$build/build.log" 2>&1 ||
    { tail -30 "$build/build.log" >&2; exit 1; }

# Each binary under the runner, its results in a database of its own: each mutant's run stops at its
# first failing test, and at 60 seconds (a mutant that loops). Every test runs, the slow ones too (the
# waits for a stopped reader among them): a mutant that survives runs them all, one that is killed
# stops at its first failure.
start=$(date +%s)
# Mull's own timeout does not end every mutant's run (one was seen at 6 minutes and 11 GB): a watcher of
# ours ends a run of the mutated binaries past 120 seconds (the whole suite takes some 10) or past 3 GB
# of memory, which Mull then counts as killed, as a hang or a runaway would fail the test command.
(
    while sleep 5; do
        ps -eo pid=,etimes=,rss=,args= | awk -v binaries="^$root/$build/mivora_(amigaos4|morphos)_tests" \
            '$4 ~ binaries && ($2 > 120 || $3 > 3000000) { print $1 }' | xargs -r kill -9
    done
) &
watcher=$!
trap 'kill "$watcher" 2>/dev/null || true' EXIT
# The runs' folder is the build's: a mutant that writes a file where a test names none (a trace named
# `-` taken for a file) leaves it there, not in the project.
for binary in amigaos4 morphos; do
    rm -f "$build/mull-$binary.sqlite"
    (cd "$build" && "$mull_bin/mull-runner-16" --workers "$workers" --timeout 60000 --allow-surviving --no-output \
        --reporters SQLite --report-dir . --report-name "mull-$binary" "./mivora_${binary}_tests" \
        -- --gtest_fail_fast) >"$build/mull-$binary.log" 2>&1 ||
        { tail -20 "$build/mull-$binary.log" >&2; exit 1; }
done
python3 - "$build" "$root" "$(($(date +%s) - start))" <<'PY'
import collections, os, sqlite3, sys
build, root, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
killed = {}
for binary in ("amigaos4", "morphos"):
    db = sqlite3.connect(os.path.join(build, "mull-%s.sqlite" % binary))
    for mutator, path, line, column, status in db.execute(
            "SELECT mutator, filename, line_number, column_number, status FROM mutant"):
        key = (os.path.relpath(path, root), line, column, mutator)
        # Mull's outcomes: 1 the tests failed, 3 timed out, 4 crashed, 5 ended otherwise, 7 failed fast
        # (killed); 2 passed (survived); 8 not reached by any test (survived).
        if status not in (1, 2, 3, 4, 5, 7, 8):
            sys.exit("mutate: %s:%d: an outcome of Mull's not known here (%d)" % (key[0], line, status))
        killed[key] = killed.get(key, False) or status not in (2, 8)
survivors = sorted(k for k, v in killed.items() if not v)
for path, line, column, mutator in survivors:
    print("survived: %s:%d:%d: %s" % (path, line, column, mutator))
by = collections.defaultdict(lambda: [0, 0])
for (path, *_), dead in killed.items():
    folder = path.split("/")[0] if path.startswith("src/") else "/".join(path.split("/")[:3])
    by[folder][0] += dead
    by[folder][1] += 1
for folder in sorted(by):
    k, n = by[folder]
    print("mutate: %-28s %4d of %4d killed, %5.1f %%" % (folder, k, n, 100.0 * k / n))
k = sum(v for v in killed.values())
n = len(killed)
print("mutate: %d of %d mutants killed, %.1f %%, %d survived (%d s)" % (k, n, 100.0 * k / n if n else 100.0, n - k, seconds))
PY
