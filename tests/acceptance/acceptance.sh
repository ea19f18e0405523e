#!/usr/bin/env bash
# Real-window acceptance: installs the program, starts it under Xvfb with the real X11
# platform plugin, types figures and presses Start with synthetic input, checks a
# screenshot against trevalo-trace, reads the readouts back through the clipboard,
# opens the About box from the context menu and closes the program with Escape.
#   acceptance.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
export ACC_BIN="$work/prefix/bin/trevalo" ACC_TRACE="$work/prefix/bin/trevalo-trace"
export ACC_CHECK="$build/tests/shotcheck" ACC_WORK="$work"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -euo pipefail
unset QT_QPA_PLATFORM
fail() { echo "FAIL: $*"; kill $pid 2>/dev/null; exit 1; }
"$ACC_BIN" & pid=$!
win=$(timeout 10 xdotool search --sync --onlyvisible --name "^Trevalo$" | head -1) || fail "no dialog window"
xdotool windowfocus --sync "$win"
sleep 0.3

# Focus starts on OK; the tab order is OK, Cancel, Start, MaxSpeed, BaseOrbit, Mass,
# Agility, Speed, Distance, TimeFactor, Delta, Frames skipped, Refresh.
field() { xdotool key --clearmodifiers ctrl+a; xdotool type --delay 5 "$1"; }
xdotool key Tab Tab Tab            # MaxSpeed
field 9000
xdotool key Tab; field 4000        # BaseOrbit
xdotool key Tab Tab Tab Tab Tab    # past Mass, Agility, Speed, Distance to TimeFactor
field 10
xdotool key Tab Tab Tab; field 50  # Refresh
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
xdotool key space                  # Start
sleep 3

"$ACC_TRACE" --maxspeed 9000 --baseorbit 4000 --frames 400 > "$ACC_WORK/trace.csv"
# About 3 s at 100 frames/s: the first 150 frames are surely drawn.
"$ACC_CHECK" "$win" "$ACC_WORK/trace.csv" 0.01875 150 "$ACC_WORK/shot.png" || fail "screenshot"

xdotool key space                  # Stop: the readouts keep their last values
sleep 0.2
readout() { # tab steps from Start
  xdotool key --clearmodifiers $1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  sleep 0.1
  xclip -o -selection clipboard
}
distance=$(readout "Tab Tab Tab Tab Tab Tab")
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
speed=$(readout "Tab Tab Tab Tab Tab")
echo "readouts: Speed $speed, Distance $distance"
[[ "$speed" =~ ^[0-9]+$ && "$speed" -gt 0 && "$speed" -le 9000 ]] || fail "Speed readout \"$speed\""
[[ "$distance" =~ ^[0-9]+$ && "$distance" -gt 0 ]] || fail "Distance readout \"$distance\""

# The context menu: right click on an empty part of the dialog, last item opens About.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove --sync $((X + 620)) $((Y + 20)) click 3
sleep 0.3
xdotool key Up Return
about=$(timeout 5 xdotool search --sync --onlyvisible --name "^About Trevalo$" | head -1) || fail "no About box"
echo "About box open"
xdotool windowfocus --sync "$about" key Escape
sleep 0.3
xdotool search --onlyvisible --name "^About Trevalo$" >/dev/null && fail "About box still open"

# Escape closes the program; it must be gone within 200 ms.
xdotool windowfocus --sync "$win"
start=$(date +%s%N)
xdotool key Escape
while kill -0 $pid 2>/dev/null; do
  (( ($(date +%s%N) - start) / 1000000 < 2000 )) || fail "still running 2 s after Escape"
  sleep 0.005
done
gone=$(( ($(date +%s%N) - start) / 1000000 ))
echo "gone ${gone} ms after Escape"
(( gone <= 200 )) || fail "took ${gone} ms to close"
wait $pid
'
echo "acceptance passed"
