#!/usr/bin/env bash
# Builds the two programs where they are missing or stale, then moves and clicks the pointer of the
# default simulated machine with the AmigaOS 4 program, its trace on standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh demo
[ -f build/CMakeCache.txt ] || cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)" --target mivora_amigaos4 mivora_morphos >/dev/null
MIVORA_TRACE=- MIVORA_EVENTS=/dev/stderr build/amigaos4/Mivora X=100 Y=50 CLICK "$@"
