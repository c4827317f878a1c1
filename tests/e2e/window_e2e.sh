#!/usr/bin/env bash
# End to end on the real display backend: starts Xvfb and openbox, runs the program, and checks
# the window: title "Wevo", a 320 x 320 client showing the sky, size hints that forbid resizing,
# a class that ties it to its desktop entry (the entry's name, and its StartupWMClass), and that a window-manager close (Alt+F4 through openbox) ends the program with status 0.
#   window_e2e.sh WEVO BACKGROUND_BMP [SCREENSHOT_PNG]
# Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are
# missing.
set -uo pipefail
source "$(dirname "$0")/../support/require.sh"

wevo=$1
background=$2
screenshot=${3:-}

require Xvfb openbox xdotool xprop xwininfo import convert xlogo

source "$(dirname "$0")/servers.sh"
servers_scratch

# Xvfb chooses a free display number itself and tells it through a pipe.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
number=$(timeout 20 head -n1 "$work/displayfd")
[ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$number"
for _ in $(seq 100); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
xprop -root >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

"$wevo" >"$work/wevo.out" 2>"$work/wevo.err" &
wevo_pid=$!

id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Wevo$' 2>/dev/null | head -n1)
[ -n "$id" ] || { kill "$wevo_pid" 2>/dev/null; fail "no window titled Wevo appeared: $(cat "$work/wevo.err")"; }

# The native window holds menu bar, client edge and client: 320 + 2 * 2 wide, 19 + 2 * 2 + 320 high.
sleep 0.5
info=$(xwininfo -id "$id")
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")
abs_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
abs_y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
[ "$width" = 324 ] && [ "$height" = 343 ] || fail "window content is ${width}x${height}, expected 324x343"

hints=$(xprop -id "$id" WM_NORMAL_HINTS)
grep -q "minimum size: 324 by 343" <<<"$hints" || fail "minimum size hint: $hints"
grep -q "maximum size: 324 by 343" <<<"$hints" || fail "maximum size hint: $hints"

# A dock finds the launcher and icon of a window by its class: the desktop entry's name.
entry=$(dirname "$0")/../../packaging/org.wevo.Wevo.desktop
class=$(xprop -id "$id" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "org.wevo.Wevo", "org.wevo.Wevo"' ] || fail "class: $class"
grep -qx 'StartupWMClass=org.wevo.Wevo' "$entry" || fail "$entry names another class"

# The client area shows the background at its origin, pixel for pixel: both as raw 8-bit RGB,
# 320 x 320 x 3 bytes, compared byte for byte.
client_x=$((abs_x + 2))
client_y=$((abs_y + 19 + 2))
convert "$background" -depth 8 "rgb:$work/want.rgb" || fail "convert cannot read $background"
check_sky() {  # WHEN
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "320x320+$client_x+$client_y" +repage -depth 8 \
    "rgb:$work/got.rgb" || fail "convert cannot crop the screenshot"
  for f in want got; do
    size=$(stat -c %s "$work/$f.rgb")
    [ "$size" = $((320 * 320 * 3)) ] || fail "$f.rgb holds $size bytes, not 320 x 320 pixels"
  done
  if ! difference=$(cmp "$work/want.rgb" "$work/got.rgb"); then
    byte=$(awk '{print $5}' <<<"$difference" | tr -d ,)
    pixel=$(((byte - 1) / 3))
    fail "$1: client pixel ($((pixel % 320)),$((pixel / 320))) differs from the background"
  fi
}
check_sky "shown"

# Covered by another window and uncovered: the sky comes back, although repainting it puts
# the very pixels back that were there.
xlogo -geometry "200x200+$((client_x + 60))+$((client_y + 60))" >/dev/null 2>&1 &
cover=$!
pids+=($cover)
timeout 20 xdotool search --sync --onlyvisible --class '^XLogo$' >/dev/null 2>&1 ||
  fail "the covering window did not appear"
sleep 0.3
import -window root "$work/covered.png" || fail "no screenshot"
convert "$work/covered.png" -crop "320x320+$client_x+$client_y" +repage -depth 8 \
  "rgb:$work/got.rgb" || fail "convert cannot crop the screenshot"
cmp -s "$work/want.rgb" "$work/got.rgb" && fail "the covering window did not cover the client"
kill "$cover"
wait "$cover" 2>/dev/null
sleep 0.5
check_sky "uncovered"

if [ -n "$screenshot" ]; then
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  convert "$work/root.png" -crop "$((width + left + right))x$((height + top + bottom))+$((abs_x - left))+$((abs_y - top))" +repage "$screenshot"
fi

# The window manager's close: openbox turns Alt+F4 into WM_DELETE_WINDOW.
xdotool windowactivate --sync "$id" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$wevo_pid" 2>/dev/null; then
  kill "$wevo_pid"
  fail "the program did not end after the window manager closed its window"
fi
wait "$wevo_pid"
status=$?
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/wevo.err")"
echo "PASS"
