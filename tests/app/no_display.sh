#!/usr/bin/env bash
# trevalo's --help, --help-all, --version and a bad option answer without a display (no X server, no
# Wayland, no platform plugin chosen): they never touch the window system.
#   no_display.sh TREVALO VERSION
set -euo pipefail
trevalo=$1 version=$2
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$trevalo" "$@"; }
fail() { echo "FAIL: $*"; exit 1; }

out=$(run --version) || fail "--version exited $?"
[[ $out == "trevalo $version" ]] || fail "--version printed '$out'"
out=$(run --help) || fail "--help exited $?"
grep -q -- '--maxspeed' <<<"$out" || fail "--help lacks --maxspeed: $out"
out=$(run --help-all) || fail "--help-all exited $?"
grep -q -- '-platform' <<<"$out" || fail "--help-all lacks -platform: $out"
out=$(run -platform offscreen --version) || fail "-platform offscreen --version exited $?"
[[ $out == "trevalo $version" ]] || fail "-platform offscreen --version printed '$out'"
status=0
err=$(run --no-such-option 2>&1 >/dev/null) || status=$?
((status == 2)) || fail "a bad option exited $status"
[[ $(wc -l <<<"$err") -eq 1 && $err == trevalo:* ]] || fail "a bad option said '$err'"
echo "--help, --version and a bad option work without a display"
