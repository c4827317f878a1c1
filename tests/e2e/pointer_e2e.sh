#!/usr/bin/env bash
# End to end with a real pointer (XTEST, through xdotool), under Xvfb with openbox, at zoom 1
# and 2: a click on "Go" opens the menu, a click on "Against Move" plays Against Move (the
# client animates and shows no lattice), and a click on Go, then on "Exit", in the middle of
# the scene ends the program with status 0. Each click lands at the middle of the content
# pixel it aims at, a zoom x zoom block of the window.
#   pointer_e2e.sh WEVO
# Runs itself on a private X server with openbox (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" --screen 1280x1024x24 "$0" "$@"
fi

wevo=$1
background=$here/../../res/background.bmp
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xwininfo import convert compare

wevo_scratch

# click X Y: the left button at content pixel (X, Y) of the native window (menu bar first).
click() {
  xdotool mousemove --sync --window "$id" $(($1 * zoom + zoom / 2)) $(($2 * zoom + zoom / 2)) \
    click 1 >/dev/null 2>&1
}

content() {  # content OUT: the window's content at zoom 1, as it is on the screen now
  import -window root "$work/root.png" || fail "no screenshot"
  convert "$work/root.png" -crop "${width}x${height}+${x0}+${y0}" +repage \
    -sample "$((100 / zoom))%" "$1"
}

# differ A B [GEOMETRY]: how many pixels differ (in the part GEOMETRY of both).
differ() {
  local a=$1 b=$2
  if [ -n "${3:-}" ]; then
    convert "$1" -crop "$3" +repage "$work/a.png" && a=$work/a.png
    convert "$2" -crop "$3" +repage "$work/b.png" && b=$work/b.png
  fi
  local n
  n=$(compare -metric AE "$a" "$b" null: 2>&1)
  echo "${n%% *}"
}

# Checks on the content as it is now ($work/now.png).
go_open() {  # the title "Go" selected (navy)
  [ "$(convert "$work/now.png" -format "%[pixel:p{1,1}]" info:)" = "srgb(0,0,128)" ]
}
against_move() {  # the menu is closed, the client animates, and off the diagonal, where Free
  # Move's lattice would stand, it is still the sky
  ! go_open || return 1
  convert "$work/now.png" -crop 320x320+2+21 +repage "$work/client.png"
  [ "$(differ "$work/client.png" "$work/sky.png")" -gt 0 ] 2>/dev/null &&
    [ "$(differ "$work/client.png" "$work/sky.png" 50x30+200+100)" = 0 ]
}
# shows CHECK WHAT: waits up to 5 s for the content to pass CHECK.
shows() {
  for _ in $(seq 25); do
    content "$work/now.png"
    "$1" && return 0
    sleep 0.2
  done
  fail "zoom $zoom: $2"
}

convert "$background" "$work/sky.png"
for zoom in 1 2; do
  start_wevo --zoom "$zoom"
  xdotool windowmove "$id" 40 40 >/dev/null 2>&1
  sleep 0.5
  window_geometry

  click 20 9
  shows go_open "a click on Go did not open it"
  click 60 50
  shows against_move "a click on Against Move did not start Against Move"

  # Exit, from the menu in the middle of the scene.
  click 20 9
  shows go_open "a click on Go in the middle of the scene did not open it"
  click 60 74
  for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wevo_pid" 2>/dev/null &&
    fail "zoom $zoom: the program did not end after a click on Exit"
  wait "$wevo_pid"
  status=$?
  wevo_pid=
  [ "$status" = 0 ] || fail "zoom $zoom: exit status $status after Exit"
done
echo "PASS"
