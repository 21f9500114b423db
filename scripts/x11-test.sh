#!/usr/bin/env bash
# Both programs driving a real X server's pointer (Xvfb), checked by clients we did not write
# (xdotool) and by our button recorder. Usage: scripts/x11-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
. scripts/xvfb.sh
start_xvfb
checks=0
failures=0
expect() { # what, expected, actual
    checks=$((checks + 1))
    if [ "$2" != "$3" ]; then
        failures=$((failures + 1))
        printf 'x11: FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
    fi
}
location() { xdotool getmouselocation | sed 's/ screen:.*//'; }

recorder_out=$(mktemp)
for b in amigaos4 morphos; do
    run() { MIVORA_MACHINE=display=x11 "$build/$b/Mivora" "$@"; }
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
        for _ in $(seq 50); do grep -q ready "$recorder_out" && break; sleep 0.1; done
        # shellcheck disable=SC2086
        run X=300 Y=300 $words
        want=$(for _ in $(seq "$clicks"); do printf 'press 1\nrelease 1\n'; done)
        for _ in $(seq 50); do [ "$(grep -c 1 "$recorder_out")" -ge $((2 * clicks)) ] && break; sleep 0.1; done
        sleep 0.2 # anything more than asked for would arrive now
        kill "$recorder" 2>/dev/null
        wait "$recorder" 2>/dev/null || true
        expect "$b $words" "$want" "$(grep -v ready "$recorder_out")"
    done
done

expect "a display that cannot be opened ends the run with 20" "20" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>/dev/null; echo $?)"
expect "one line says why" "1" \
    "$(DISPLAY=:9999 MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
expect "a DISPLAY holding a line feed still gives one line" "1" \
    "$(DISPLAY=$':9999\nx' MIVORA_MACHINE=display=x11 "$build/amigaos4/Mivora" X=1 2>&1 >/dev/null | wc -l)"
for b in amigaos4 morphos; do
    expect "$b links no X library" "" "$(ldd "$build/$b/Mivora" | grep -i 'libX' || true)"
    expect "$b loads no X module without display=x11" "" \
        "$(LD_DEBUG=files "$build/$b/Mivora" X=1 2>&1 | grep -E 'mivora_x11|libX11' || true)"
done
rm -f "$recorder_out"
echo "x11: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
