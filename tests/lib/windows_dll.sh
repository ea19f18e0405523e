#!/usr/bin/env bash
# trevalo.dll (scripts/windows) exports the C interface and nothing else, needs no MinGW
# runtime DLL beside it, and golden_table.exe flies the golden table through it under Wine
# to the hashes this build's trevalo-trace prints; golden_table_static.exe does the same
# through the static library.
#   windows_dll.sh TREVALO_TRACE WINDOWS_LIB_DIR WINE OBJDUMP
# The Wine prefix is $WINEPREFIX, or the one scripts/windows made in build/windows/wine.
set -euo pipefail
tool=$1 dir=$2 wine=$3 objdump=$4
dll=$dir/trevalo.dll consumer=$dir/golden_table.exe
for f in "$dll" "$dir/libtrevalo.dll.a" "$dir/libtrevalo.a" "$consumer" "$dir/golden_table_static.exe"; do
  [[ -f $f ]] || { echo "no $f: run scripts/windows"; exit 1; }
done
failed=0

if [[ -x $objdump ]]; then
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
else
  echo "SKIP export table: no $objdump"
fi

if [[ ! -x $wine ]]; then
  echo "SKIP: no Wine found (Debian's wine64; scripts/install-deps installs it)"
  exit $((failed ? 1 : 77))
fi
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$dir/../.." && pwd)/wine}
"$(dirname "$0")/golden_table.sh" "Windows (DLL)" "$tool" "$wine" "$consumer" || failed=1
"$(dirname "$0")/golden_table.sh" "Windows (static)" "$tool" "$wine" "$dir/golden_table_static.exe" || failed=1
exit $failed
