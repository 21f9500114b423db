#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test command on a machine kept busy: stress-ng (Debian's) loads every core for as long as the
# command runs, and is stopped when it ends, however it ends. Every wait of the tests must hold even
# so. Usage: scripts/test-busy.sh [WORKERS]   (default: one worker a core)
set -euo pipefail
cd "$(dirname "$0")/.."
workers=${1:-$(nproc)}
if ! command -v stress-ng >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends stress-ng >/dev/null
fi
stress-ng --cpu "$workers" --timeout 4h --quiet &
load=$!
trap 'kill "$load" 2>/dev/null || true; wait "$load" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM HUP
echo "busy: $workers stress-ng workers on $(nproc) cores"
status=0
scripts/test-all.sh || status=$?
echo "busy: the test command ended with $status"
exit "$status"
