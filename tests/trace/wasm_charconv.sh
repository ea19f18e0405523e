#!/usr/bin/env bash
# The WebAssembly build's std::to_chars and std::from_chars of a double (cmake/libcxx13-compat.h,
# its libc++ 13 has none) give what this build's C++ library gives: the same lines from
# charconv_cases.cpp built natively and with em++, over a table of edge cases, every power
# of two and 200,000 random doubles.
#   wasm_charconv.sh NATIVE_CHARCONV_CASES CHARCONV_CASES_CPP COMPAT_HEADER EMXX NODE
set -euo pipefail
native=$1 source=$2 compat=$3 emxx=$4 node=$5
for need in "em++:$emxx" "node:$node"; do
  [[ -x ${need#*:} ]] || { echo "FAIL: no ${need%%:*} found (Debian's emscripten; scripts/install-deps installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# The compatibility header takes fmt's headers from a prefix of their own, as scripts/wasm does.
mkdir -p "$work/include"
ln -s /usr/include/fmt "$work/include/fmt"
"$emxx" -std=c++20 -O2 -fexceptions -isystem "$work/include" -include "$compat" "$source" -o "$work/cases.js"
"$native" 100000 >"$work/native"
"$node" --no-experimental-fetch "$work/cases.js" 100000 >"$work/wasm"
if cmp -s "$work/native" "$work/wasm"; then
  echo "ok   $(wc -l <"$work/native") conversions the same"
  exit 0
fi
echo "FAIL the conversions differ (native, then WebAssembly):"
diff "$work/native" "$work/wasm" | head -n 20
exit 1
