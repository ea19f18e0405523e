#!/usr/bin/env bash
# trevalo.dll (scripts/windows) exports the C interface and nothing else, needs no MinGW
# runtime DLL beside it, is stripped and has a version resource, and golden_table.exe flies the golden table through it under Wine
# to the hashes this build's trevalo-trace prints; golden_table_static.exe does the same
# through the static library. ship_files.exe reads ship files named in UTF-8 outside the
# ANSI code page through the DLL, as SHIP_FILES (tests/lib/ship_files.c built here) does.
#   windows_dll.sh TREVALO_TRACE WINDOWS_LIB_DIR WINE OBJDUMP SHIP_FILES
# The Wine prefix is $WINEPREFIX, or the one scripts/windows made in build/windows/wine.
set -euo pipefail
tool=$1 dir=$2 wine=$3 objdump=$4 native_ship_files=$5
dll=$dir/trevalo.dll consumer=$dir/golden_table.exe
for f in "$dll" "$dir/libtrevalo.dll.a" "$dir/libtrevalo.a" "$consumer" "$dir/golden_table_static.exe" \
         "$dir/ship_files.exe"; do
  [[ -f $f ]] || { echo "no $f: run scripts/windows"; exit 1; }
done
# scripts/install-deps installs both; without one a check would go unmade.
[[ -x $objdump ]] || { echo "FAIL: no x86_64-w64-mingw32-objdump (Debian's binutils-mingw-w64-x86-64; scripts/install-deps installs it with MinGW)"; exit 1; }
[[ -x $wine ]] || { echo "FAIL: no Wine found (Debian's wine64; scripts/install-deps installs it)"; exit 1; }
failed=0

table=$("$objdump" -p "$dll")
# The export table's names follow "[Ordinal/Name Pointer] Table", one a line: "\t[   0] trevalo_version".
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | sed -n 's/^\t\[ *[0-9]*\] \(.*\)$/\1/p')
others=$(grep -v '^trevalo_[a-z0-9_]*$' <<<"$exports" || true)
count=$(grep -c . <<<"$exports" || true)
if ((count == 0)); then
  echo "FAIL: trevalo.dll exports nothing"; failed=1
elif [[ -n $others ]]; then
  echo "FAIL: trevalo.dll exports beside the C interface:"; head -n 10 <<<"$others"; failed=1
else
  echo "ok   trevalo.dll exports $count trevalo_* functions, nothing else"
fi
# And every function the header declares, or a game's link fails.
header=$(dirname "$0")/../../lib/include/trevalo/trevalo.h
missing=$(comm -23 <(grep -o '^[a-z_0-9 *]*[ *]\(trevalo_[a-z0-9_]*\)(' "$header" |
                     sed 's/.*\(trevalo_[a-z0-9_]*\)($/\1/' | sort -u) <(sort -u <<<"$exports"))
[[ -z $missing ]] || { echo "FAIL: trevalo.dll lacks $(tr "\n" " " <<<"$missing")"; failed=1; }
runtime=$(sed -n 's/^\tDLL Name: //p' <<<"$table" | grep -i -E 'libstdc|libgcc|winpthread' || true)
if [[ -n $runtime ]]; then
  echo "FAIL: trevalo.dll needs MinGW's runtime beside it: $runtime"; failed=1
else
  echo "ok   trevalo.dll imports only Windows' own DLLs: $(sed -n 's/^\tDLL Name: //p' <<<"$table" | tr '\n' ' ')"
fi
# What a game ships: the DLL without debugging sections, its version resource saying the
# version trevalo_version() says (the same as this build's library).
size=$(stat -c %s "$dll")
if "$objdump" -h "$dll" | grep -q ' \.debug_'; then
  echo "FAIL: trevalo.dll carries debugging sections ($size bytes): scripts/windows strips it"; failed=1
else
  echo "ok   trevalo.dll stripped: $size bytes"
fi
version=$("$native_ship_files" </dev/null | sed -n 's/^trevalo //p' || true)
resource=$(strings -el "$dll" | grep -x -A1 FileVersion | sed -n 2p || true)
if [[ -n $version && $resource == "$version" ]]; then
  echo "ok   trevalo.dll's version resource: FileVersion $resource"
else
  echo "FAIL: trevalo.dll's version resource says FileVersion '$resource', the library $version"; failed=1
fi

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$dir/../.." && pwd)/wine}
"$(dirname "$0")/golden_table.sh" "Windows (DLL)" "$tool" "$wine" "$consumer" || failed=1
"$(dirname "$0")/golden_table.sh" "Windows (static)" "$tool" "$wine" "$dir/golden_table_static.exe" || failed=1

# trevalo_ship_def_from_file takes UTF-8: ship files named in characters the ANSI code page
# lacks or spells in other bytes, and a missing one, whose message names it in UTF-8.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../trace/unicode_ships.sh"
cd "$work"
write_unicode_ships
printf '%s\n' "${unicode_ships[@]}" "$unicode_missing" >names
"$native_ship_files" <names >native
status=0
"$wine" "$dir/ship_files.exe" <names >windows.crlf || status=$?
tr -d '\r' <windows.crlf >windows
if ((status == 0)) && [[ $(grep -c ': refused: ' native) -eq 1 ]] && cmp -s native windows; then
  echo "ok   trevalo_ship_def_from_file reads ${unicode_ships[*]} through the DLL as natively"
else
  echo "FAIL ship files by UTF-8 name through the DLL (exit status $status):"
  diff native windows || true
  failed=1
fi
exit $failed
