#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The macros the native build gives the tool's unit, held against what the platform's compiler
# predefines: each macro we define is predefined there with the same value; each macro that the tool's
# source or our headers test, and that the platform's compiler predefines, the native compile defines
# too; and char is unsigned in both.
#   check-predefines.sh PLATFORM-COMPILER NATIVE-COMPILER SOURCE-ROOT BUILD FLAG...
set -uo pipefail
real=$1 native=$2 root=$3 build=$4
shift 4
CHECKS_NAME=$build
# shellcheck source=scripts/checks.sh
. "$(dirname "$0")/../../scripts/checks.sh"
realMacros=$("$real" -dM -E -x c++ /dev/null) || exit 1
nativeMacros=$("$native" -dM -E -x c++ "$@" /dev/null) || exit 1
value() { awk -v name="$2" '$1 == "#define" && $2 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print; exit }' <<<"$1"; }
defines() { grep -qE "^#define $2( |$)" <<<"$1"; }

ours=0
for flag in "$@"; do
    [[ "$flag" == -D* ]] || continue
    # What the bindings set says its SDK's headers declare (features.cmake) is ours, not the compiler's.
    [[ "$flag" == -DMIVORA_FEATURE_* ]] && continue
    definition=${flag#-D} name=${flag#-D}
    name=${name%%=*}
    ours=$((ours + 1))
    defines "$realMacros" "$name" || {
        fail "we define $name, which $(basename "$real") does not"
        continue
    }
    [ "$(value "$realMacros" "$name")" = "$(value "$nativeMacros" "$name")" ] ||
        fail "$definition, where $(basename "$real") has $name $(value "$realMacros" "$name")"
done

mapfile -t headers < <(find "$root/platform/include" "$root/platform/$build" -name '*.h')
tested=$(cat "$root/src/Mivora.cpp" "${headers[@]}" |
    grep -E '^[[:space:]]*#[[:space:]]*(if|elif|ifdef|ifndef)' | sed 's,/\*.*,,' |
    grep -oE '\b_*[A-Za-z][A-Za-z0-9_]*\b' | grep -vxE 'if|elif|ifdef|ifndef|defined' | sort -u)
checked=0
for name in $tested; do
    checked=$((checked + 1))
    if defines "$realMacros" "$name" && ! defines "$nativeMacros" "$name"; then
        fail "the source or our headers test $name, which $(basename "$real") predefines and the native build does not"
    fi
done
defines "$nativeMacros" __CHAR_UNSIGNED__ || fail "char is signed in the native build, unsigned on the platform"

[ "$failures" -eq 0 ] &&
    echo "$build: $ours macros as $(basename "$real") predefines them; $checked tested names agree; char unsigned"
exit $((failures > 0))
