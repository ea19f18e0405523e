#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libtrevalo's ABI against the description kept beside this script, libtrevalo.abi: abidw's
# output for the trevalo_* functions and the types of the public header, without paths, so
# it is the same from any checkout.
#   abi.sh check LIBRARY HEADER     fails on any difference (see below)
#   abi.sh refresh LIBRARY HEADER   rewrites the description from LIBRARY
# The check fails on every ABI difference, compatible or not: an incompatible one (a function
# or type changed or removed) must be undone, or come with a new soname; an addition needs
# the description refreshed, so that the next change is measured from it, and a line in
# packaging/libtrevalo1/symbols with the version that brought it. Exit 77: no abidw here.
set -euo pipefail
mode=$1 library=$2 header=$3
kept=$(cd "$(dirname "$0")" && pwd)/libtrevalo.abi
command -v abidw >/dev/null && command -v abidiff >/dev/null || { echo "abigail-tools is not installed"; exit 77; }

# abidw tells the header's types by the absolute path the debug information records; the
# translation units' paths are then made relative to the checkout.
header=$(realpath "$header")
root=$(cd "$(dirname "$header")/../../.." && pwd)
describe() {
  abidw --header-file "$header" --drop-private-types --exported-interfaces-only --drop-undefined-syms \
    --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash "$library" |
    sed "s|path='$root/|path='|"
}

if [[ $mode == refresh ]]; then
  describe >"$kept"
  echo "wrote $kept; list new functions in packaging/libtrevalo1/symbols and lib/CHANGELOG.md"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
describe >"$work/built.abi"
soname() { sed -n "s/.*<abi-corpus [^>]*soname='\([^']*\)'.*/\1/p" "$1" | head -n 1; }
rc=0
abidiff "$kept" "$work/built.abi" >"$work/diff" || rc=$?
if ((rc == 0)); then
  echo "the ABI of $(soname "$work/built.abi") is the one described in $kept"
  exit 0
fi
cat "$work/diff"
refresh="refresh the description (cmake --build <build> --target trevalo_abi_refresh) and commit it"
if ((rc & 3)); then
  echo "FAIL: abidiff could not compare (exit $rc)"
elif [[ $(soname "$kept") != $(soname "$work/built.abi") ]]; then
  echo "FAIL: the soname changed from $(soname "$kept") to $(soname "$work/built.abi"): $refresh"
elif abidiff --no-added-syms "$kept" "$work/built.abi" >/dev/null; then
  echo "FAIL: functions were added (a compatible change): $refresh, and list them in" \
       "packaging/libtrevalo1/symbols with this version"
else
  echo "FAIL: the ABI changed without a soname change (abidiff exit $rc): undo the change, or raise" \
       "SOVERSION in lib/CMakeLists.txt (and the package name libtrevalo1 with it) and $refresh"
fi
exit 1
