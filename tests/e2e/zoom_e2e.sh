#!/usr/bin/env bash
# End to end at a zoom, under Xvfb with openbox: `--zoom 2` gives a fixed 648 x 686 content
# (the window manager's size hints say so) whose screenshot, halved by nearest neighbour, is the
# zoom-1 screenshot and doubled again is itself (every pixel a 2 x 2 block); Alt+G opens the
# menu, Esc twice closes it and the window shows again what it showed before; in the middle of
# Free Move, damage all over the client, every pixel is still a 2 x 2 block; and Exit
# ends the program with status 0. Without the option, an Xft.dpi of 192 gives zoom 2 and
# GDK_SCALE=1 overrides it.
#   zoom_e2e.sh WEVO
# Runs itself on a private X server with openbox (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" --screen 1280x1024x24 "$0" "$@"
fi

wevo=$1
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xprop xwininfo import convert compare

wevo_scratch

# Starts the program with the arguments given, waits for its window, moves it where all of
# it is on the screen (wherever the window manager put it) and sets id, x0, y0, width and
# height.
start() {
  start_wevo "$@"
  xdotool windowmove "$id" 40 40 >/dev/null 2>&1
  sleep 0.5
  window_geometry
}

content() {  # content OUT: the window's content, on the screen now
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "${width}x${height}+${x0}+${y0}" +repage "$1"
}

# blocks PICTURE WHAT: fails unless every pixel of PICTURE is a 2 x 2 block of one colour.
blocks() {
  convert "$1" -sample 50% -sample 200% "$work/doubled.png"
  local differ
  differ=$(compare -metric AE "$work/doubled.png" "$1" null: 2>&1)
  [ "${differ%% *}" = 0 ] || fail "$2 is not made of 2 x 2 blocks: $differ pixels differ"
}

exit_from_menu() {
  xdotool key --clearmodifiers alt+g
  sleep 0.3
  xdotool key x
  for _ in $(seq 150); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after Exit"
  wait "$wevo_pid"
  local status=$?
  wevo_pid=
  [ "$status" = 0 ] || fail "exit status $status after Exit"
}

start
[ "${width}x${height}" = 324x343 ] || fail "at zoom 1 the content is ${width}x${height}"
content "$work/one.png"
exit_from_menu

start --zoom 2
[ "${width}x${height}" = 648x686 ] || fail "at zoom 2 the content is ${width}x${height}"
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
grep -q "minimum size: 648 by 686" <<<"$hints" && grep -q "maximum size: 648 by 686" <<<"$hints" ||
  fail "the window manager may resize it: $hints"
content "$work/two.png"
convert "$work/two.png" -sample 50% "$work/halved.png"
differ=$(compare -metric AE "$work/halved.png" "$work/one.png" null: 2>&1)
[ "${differ%% *}" = 0 ] || fail "zoom 2 halved differs from zoom 1 in $differ pixels"
blocks "$work/two.png" "zoom 2"

# Alt+G selects "Go" (navy at zoom 1's (1,1), here (2,2) to (3,3)) and drops the menu down.
xdotool key --clearmodifiers alt+g
sleep 0.5
content "$work/open.png"
for p in "2 2" "3 3" "20 60"; do
  read -r px py <<<"$p"
  got=$(convert "$work/open.png" -format "%[pixel:p{$px,$py}]" info:)
  [ "$got" = "srgb(0,0,128)" ] || fail "Alt+G: content pixel ($px,$py) is $got, not the selection"
done
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.5
content "$work/closed.png"
differ=$(compare -metric AE "$work/closed.png" "$work/two.png" null: 2>&1)
[ "${differ%% *}" = 0 ] || fail "after Esc, Esc the window differs from before in $differ pixels"

# Free Move (Alt+G, Enter): in mid-scene the parts that changed lie anywhere in the client, and
# each must land at twice its place.
xdotool key --clearmodifiers alt+g
sleep 0.3
xdotool key --clearmodifiers Return
sleep 0.5
content "$work/scene.png"
differ=$(compare -metric AE "$work/scene.png" "$work/two.png" null: 2>&1)
[ "${differ%% *}" -gt 0 ] 2>/dev/null || fail "Free Move changed nothing ($differ)"
blocks "$work/scene.png" "zoom 2 in mid-scene"
exit_from_menu

# Without --zoom the desktop's scale counts: an Xft.dpi of 192 is 2, GDK_SCALE wins over it.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"
start
[ "${width}x${height}" = 648x686 ] || fail "with Xft.dpi 192 the content is ${width}x${height}"
exit_from_menu
GDK_SCALE=1 start
[ "${width}x${height}" = 324x343 ] || fail "with GDK_SCALE=1 the content is ${width}x${height}"
exit_from_menu
echo "PASS"
