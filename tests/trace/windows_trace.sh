#!/usr/bin/env bash
# trevalo-trace.exe (scripts/windows) under Wine prints the same bytes as the Linux build:
# traces, summaries, sweeps, the help text and the golden hashes, ship files whose names are
# not in the ANSI code page, and the same one-line message with exit status 2 for bad options
# (a missing file's name in UTF-8, as natively).   windows_trace.sh TREVALO_TRACE TREVALO_TRACE_EXE WINE
# The Wine prefix is $WINEPREFIX, or the one scripts/windows made beside the exe's build tree.
set -euo pipefail
tool=$1 exe=$2 wine=$3
if [[ ! -x $wine ]]; then
  echo "FAIL: no Wine found (Debian's wine64; scripts/install-deps installs it)"
  exit 1
fi
[[ -f $exe ]] || { echo "no $exe: run scripts/windows"; exit 1; }
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$exe")/../.." && pwd)/wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/compare_cases.sh"

# A first start makes a missing prefix and says so on standard error; keep that out of the cases.
"$wine" "$exe" --help >/dev/null 2>&1 || true

failed=0
# The cases every platform is compared on (a subnormal trace and a goal seek among them), and
# a few more; one a line: a name, then trevalo-trace's arguments.
cases=("${common_cases[@]}"
  "through-centre-trace --baseorbit -30000 --maxspeed 20000 --frames 3000"
  "sweep-shard --summary --agility 0.3:4:0.1 --mass 0.5:3:0.5 --delta 0.05,1.5 --frames 3000 --shard 2/3 --jobs 1"
  "help --help"
)
foreign=("$wine" "$exe")
compare_cases Windows

# Ship files named in characters the ANSI code page lacks (CJK) or spells in other bytes
# (ü), given on the command line: read, and the same bytes out, as natively.
source "$(dirname "$0")/unicode_ships.sh"
cd "$work"
write_unicode_ships
cases=(
  "umlaut-ship-trace --ship ${unicode_ships[0]} --frames 2000"
  "cjk-ship-summary --ship ${unicode_ships[1]} --summary"
  "cjk-ship-sweep --ship ${unicode_ships[1]} --summary --agility 0.5:3:0.5 --mass 0.5,1 --frames 3000"
)
compare_cases Windows

# Bad options: status 2 and one line on standard error, the same words (a Windows
# console's text mode ends the line with "\r\n").
errors=(
  "--frames abc"
  "--shard 4/3 --summary"
  "--bogus"
  "--ship $unicode_missing"
)
for e in "${errors[@]}"; do
  read -r -a args <<<"$e"
  status=0
  "$tool" "${args[@]}" >"$work/out.linux" 2>"$work/err.linux" || status=$?
  [[ $status -eq 2 ]] || { echo "FAIL '$e': Linux exit status $status"; failed=1; continue; }
  status=0
  "$wine" "$exe" "${args[@]}" >"$work/out.windows" 2>"$work/err.windows" || status=$?
  tr -d '\r' <"$work/err.windows" >"$work/err.windows.lf"
  if [[ $status -ne 2 ]]; then
    echo "FAIL '$e': exit status $status under Wine"; failed=1
  elif [[ -s $work/out.windows || $(wc -l <"$work/err.windows.lf") -ne 1 ]]; then
    echo "FAIL '$e': expected one line on standard error only"; cat "$work/err.windows"; failed=1
  elif ! cmp -s "$work/err.linux" "$work/err.windows.lf"; then
    echo "FAIL '$e': message differs"; cat "$work/err.linux" "$work/err.windows.lf"; failed=1
  else
    echo "ok   '$e': status 2, $(cat "$work/err.linux")"
  fi
done
"$(dirname "$0")/golden_hashes.sh" Windows "$tool" "$wine" "$exe" || failed=1
exit $failed
