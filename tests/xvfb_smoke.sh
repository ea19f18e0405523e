#!/usr/bin/env bash
# Installs the program into a scratch prefix, starts the installed binary in a real X
# window under Xvfb, checks that its dialog appears, closes it with Escape and checks
# that it exits cleanly at once. Usage: xvfb_smoke.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/trevalo share/applications/trevalo.desktop share/icons/hicolor/48x48/apps/trevalo.png \
         share/icons/hicolor/scalable/apps/trevalo.svg; do
  [[ -e "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done

export SMOKE_BIN="$prefix/bin/trevalo"
# Settings and a kept session of its own: one left by the user's runs would be offered first,
# and Escape would answer that offer instead of closing the dialog.
export XDG_DATA_HOME="$prefix/data" XDG_CONFIG_HOME="$prefix/config"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  unset QT_QPA_PLATFORM
  "$SMOKE_BIN" & pid=$!
  win=$(timeout 10 xdotool search --sync --onlyvisible --name "^Trevalo$" | head -1) || { echo "no dialog window"; kill $pid; exit 1; }
  geometry=$(xdotool getwindowgeometry "$win")
  echo "$geometry"
  xdotool windowfocus --sync "$win" key Escape
  for _ in $(seq 1 100); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 $pid 2>/dev/null; then echo "still running 5 s after Escape"; kill $pid; exit 1; fi
  wait $pid
'
echo "smoke test passed"
