#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a task needs, only when some are missing: demo, all (every
# configuration and test), release, bench, loader (the PowerPC machine that runs program files), mutate
# (the mutation tests' compiler).
set -euo pipefail

common=(cmake g++ make)
case "${1:-all}" in
demo) packages=("${common[@]}") ;;
all) packages=("${common[@]}" ccache python3 googletest clang-14 lld clang-format shellcheck libclang-rt-14-dev g++-12-powerpc-linux-gnu qemu-user bubblewrap valgrind
    libxcb1-dev libxcb-xtest0-dev libx11-dev libxtst-dev xvfb xauth xfonts-base xdotool
    libx11-6 libxext6 libxcursor1 libxxf86vm1 # AROS's X display driver
    xserver-xorg-core xserver-xorg-video-dummy # a real Xorg for the X11 checks
    jlha-utils lhasa) ;; # the release archives: a packer, and another reader to check them
release) packages=("${common[@]}" jlha-utils python3) ;;
loader) packages=("${common[@]}" g++-12-powerpc-linux-gnu qemu-user bubblewrap) ;;
mutate) packages=("${common[@]}" clang-16 libsqlite3-0 googletest python3) ;;
bench) packages=("${common[@]}" lld valgrind libxcb1-dev libxcb-xtest0-dev libx11-dev libxtst-dev xvfb xauth xfonts-base xdotool time) ;;
*)
    echo "usage: $0 [demo|all|release|bench|loader|mutate]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
