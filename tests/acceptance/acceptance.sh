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
# Settings and a kept session of its own: one a run before kept (this test's own, even)
# would be offered at the start, in front of the dialog it types into.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -euo pipefail
unset QT_QPA_PLATFORM
fail() { echo "FAIL: $*"; kill $pid 2>/dev/null; exit 1; }
# Every wait below polls for what it waits for; the bound only tells a hang from a slow or
# busy machine.
hang=200 # tries of 0.1 s
# until TRIES COMMAND...: runs COMMAND until it succeeds, at most TRIES times.
until_ok() { local n=$1; shift; for ((i = 0; i < n; i++)); do "$@" && return 0; sleep 0.1; done; return 1; }
windows() { xdotool search --onlyvisible --pid $pid 2>/dev/null | wc -l; }
"$ACC_BIN" & pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --name "^Trevalo$" | head -1) || fail "no dialog window"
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

"$ACC_TRACE" --maxspeed 9000 --baseorbit 4000 --frames 400 > "$ACC_WORK/trace.csv"
# At 100 frames/s the first 150 frames are drawn after about 1.5 s; look until they are.
shot() { sleep 0.4; "$ACC_CHECK" "$win" "$ACC_WORK/trace.csv" 0.01875 150 "$ACC_WORK/shot.png" >"$ACC_WORK/shot.txt"; }
until_ok 60 shot || { cat "$ACC_WORK/shot.txt"; fail "screenshot"; }
cat "$ACC_WORK/shot.txt"

xdotool key space                  # Stop: the readouts keep their last values
clip() { xclip -o -selection clipboard 2>/dev/null; }
readout() { # tab steps from Start; empties the clipboard and waits for the copy
  xclip -selection clipboard </dev/null
  xdotool key --clearmodifiers $1
  xdotool key --clearmodifiers ctrl+a ctrl+c
  until_ok $hang test -n "$(clip)" || fail "nothing copied"
  clip
}
distance=$(readout "Tab Tab Tab Tab Tab Tab")
xdotool key shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
speed=$(readout "Tab Tab Tab Tab Tab")
echo "readouts: Speed $speed, Distance $distance"
[[ "$speed" =~ ^[0-9]+$ && "$speed" -gt 0 && "$speed" -le 9000 ]] || fail "Speed readout \"$speed\""
[[ "$distance" =~ ^[0-9]+$ && "$distance" -gt 0 ]] || fail "Distance readout \"$distance\""

# The context menu: right click on an empty part of the dialog, last item opens About.
eval "$(xdotool getwindowgeometry --shell "$win")"
before=$(windows)
xdotool mousemove --sync $((X + 620)) $((Y + 20)) click 3
until_ok $hang test "$(windows)" -gt "$before" || fail "no context menu"
xdotool key Up Return
about=$(timeout 20 xdotool search --sync --onlyvisible --name "^About Trevalo$" | head -1) || fail "no About box"
echo "About box open"
xdotool windowfocus --sync "$about" key Escape
about_gone() { ! xdotool search --onlyvisible --name "^About Trevalo$" >/dev/null; }
until_ok $hang about_gone || fail "About box still open"

# Escape closes the program (how fast is measured by scripts/bench; here only a hang fails).
xdotool windowfocus --sync "$win"
start=$(date +%s%N)
xdotool key Escape
while kill -0 $pid 2>/dev/null; do
  (( ($(date +%s%N) - start) / 1000000 < 20000 )) || fail "still running 20 s after Escape"
  sleep 0.005
done
gone=$(( ($(date +%s%N) - start) / 1000000 ))
echo "gone ${gone} ms after Escape"

wait $pid
'
echo "acceptance passed"
