#!/usr/bin/env bash
# End to end on sway, a tiling compositor, on its headless backend: Wevo as a native Wayland
# client asks for its fixed size, and sway floats it at 324 x 343 with its own title bar; the
# client area is the sky pixel for pixel; Go opens from the keyboard (Alt+G) and from a click
# on it; Exit clicked ends the program with status 0. Fullscreen and back gives the window its
# own size again, and a change drawn into a buffer that no frame has written since shows the
# whole picture (sway stopped while the program draws, so that it holds the other buffers). At an output scale of 1.5 the window's pixels hold the content at zoom 1,
# centred in the window's grey; under a rule that tiles it, the window is the tile's size and
# shows its content whole at the largest whole zoom that fits, centred in grey. In both a click
# where "Exit" is drawn ends the program.
#   sway_e2e.sh WEVO WL_INPUT BACKGROUND_BMP [SCREENSHOT_PNG]   SCREENSHOT_PNG: sway's screen
# Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when sway, grim or the image tools are
# missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/require.sh"
require sway swaymsg grim convert compare unshare python3 ss

wevo=$1
wl_input=$2
background=$3
screenshot=${4:-}

source "$here/servers.sh"
servers_scratch
fail_picture=screen.png
fail_logs=(wevo.err sway.log)
source "$here/wlroots.sh"

# An 800 x 600 screen with no bar, no Xwayland and no key bindings: the keys go to the window.
cat >"$work/config" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 800x600 position 0 0 background #404040 solid_color
EOF
as_user sway -c "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!
pids+=($sway_pid)
wait_socket
for _ in $(seq 100); do
  for s in "$XDG_RUNTIME_DIR"/sway-ipc.*.sock; do [ -S "$s" ] && export SWAYSOCK=$s; done
  [ -n "${SWAYSOCK:-}" ] && swaymsg -t get_version >/dev/null 2>&1 && break
  sleep 0.05
done
swaymsg -t get_version >/dev/null 2>&1 || fail "sway did not start"
start_input
input move 799 599 800 600  # the pointer, drawn in the screenshots, out of the window's way

# The Wevo window in sway's tree: "KIND X Y W H", its content's place on the screen and its
# size; KIND is floating or tiled. Empty while there is none.
window() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, floating):
    if node.get("app_id") == "org.wevo.Wevo":
        r, w = node["rect"], node["window_rect"]
        print("floating" if floating else "tiled", r["x"] + w["x"], r["y"] + w["y"],
              w["width"], w["height"])
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)'
}

# start_wevo [ENV...] [-- ARG...]: starts the program and waits until sway maps its window;
# sets wevo_pid and kind x0 y0 ww wh (see window).
start_wevo() {
  local envs=() _
  while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  as_user env "${envs[@]}" SDL_VIDEODRIVER=wayland "$wevo" "$@" >"$work/wevo.out" \
    2>"$work/wevo.err" &
  wevo_pid=$!
  pids+=($wevo_pid)
  for _ in $(seq 100); do
    read -r kind x0 y0 ww wh <<<"$(window)"
    [ -n "${kind:-}" ] && [ "${ww:-0}" -gt 0 ] && return
    kill -0 "$wevo_pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.1
  done
  fail "sway never mapped the program's window"
}

# expect_size WHAT KIND W H: the window is KIND (any: either) at W x H (sway may take a
# moment).
expect_size() {
  local _
  for _ in $(seq 20); do
    read -r kind x0 y0 ww wh <<<"$(window)"
    [ "$2" = any ] || [ "$kind" = "$2" ] && [ "$ww $wh" = "$3 $4" ] && return
    sleep 0.1
  done
  fail "$1: the window is $kind at $ww x $wh, not $2 at $3 x $4"
}

# Waits up to 10 s for the program to end; fails unless its status is 0.
expect_exit_0() {
  for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$wevo_pid"
  local status=$?
  [ "$status" = 0 ] || fail "exit status $status after $1"
}

# sky_shown WHAT LEFT TOP: the sky, pixel for pixel, at LEFT,TOP of the screen (it may take a
# frame or two to get there).
sky_shown() {
  local differ _
  for _ in $(seq 20); do
    shot
    differ=$(crop_differs "$2" "$3" "$background")
    [ "$differ" = 0 ] && return
    sleep 0.1
  done
  fail "$1: the client area differs from the sky in $differ pixels"
}

convert "$background" -crop 320x220+0+100 +repage "$work/sky_below.png"

# drawn_while_held: with sway stopped, waits (up to 10 s) until the program has drawn what it
# was sent: it sleeps with nothing left to read on its connection, and what it has sent sway
# waits unread and no longer grows.
drawn_while_held() {
  local _ queues state sent last=
  for _ in $(seq 100); do
    sleep 0.1
    # what waits on the program's sockets, summed: to be read by it, sent by it and unread
    queues=$(ss -xpH 2>/dev/null |
      awk -v p="pid=$wevo_pid," 'index($0, p) { r += $3; s += $4 } END { print r + 0, s + 0 }')
    state=$(cut -d' ' -f3 "/proc/$wevo_pid/stat")
    read -r _ sent <<<"$queues"
    [ "${queues%% *}" = 0 ] && [ "$state" = S ] && [ "${sent:-0}" -gt 0 ] &&
      [ "$sent" = "$last" ] && return
    last=${sent:-}
  done
  fail "the program did not draw Alt+G and Down while sway was stopped ($queues, $state)"
}

# go_open WHAT X Y: the menu bar's Go shows highlighted (navy) at X,Y of the screen, the
# content's top-left corner, with the sky below the drop-down as it was.
go_open() {
  local _ pixel differ
  for _ in $(seq 20); do
    shot
    pixel=$(hex "$work/screen.png" "$2" "$3")
    [ "$pixel" = 000080 ] && break
    sleep 0.1
  done
  [ "$pixel" = 000080 ] || fail "$1 did not open Go (#$pixel at $2,$3)"
  sky_below "with Go open after $1" "$2" "$3"
}

# sky_below WHAT X Y: the sky below the drop-down as it was, the content's top-left corner at
# X,Y of the screen.
sky_below() {
  local differ _
  for _ in $(seq 5); do
    shot
    differ=$(crop_differs "$(($2 + 1))" "$(($3 + 120))" "$work/sky_below.png")
    [ "$differ" = 0 ] && return
    sleep 0.1
  done
  fail "$1, the sky below it differs in $differ pixels"
}

# 1. Floating at its size, sway's title bar above it, the sky pixel for pixel below the menu
#    bar and the client edge.
start_wevo
expect_size "as it appeared" floating 324 343
sky_shown "floating" "$((x0 + 2))" "$((y0 + 21))"
title=$(hex "$work/screen.png" "$((x0 + 5))" "$((y0 - 5))")
[ "$title" = "$(hex "$work/screen.png" "$((x0 + 5))" "$((y0 + 5))")" ] &&
  fail "no title bar above the menu bar (#$title)"
[ -n "$screenshot" ] && cp "$work/screen.png" "$screenshot"

# 2. Go from the keyboard, its highlight moved, closed again (Alt+G, Down, Up, Esc, Esc): the
#    sky as it was.
input key alt+g
go_open "Alt+G" "$((x0 + 1))" "$((y0 + 1))"
# The drop-down's highlight moves down a line and back: a buffer of the window's that the first
# frames did not use is on the screen by then.
input key down
sky_below "with Against Move highlighted" "$((x0 + 1))" "$((y0 + 1))"
input key up
sky_below "with Free Move highlighted again" "$((x0 + 1))" "$((y0 + 1))"
input key escape
input key escape
sky_shown "after Go closed" "$((x0 + 2))" "$((y0 + 21))"

# 3. Fullscreen and back: the window is 324 x 343 again and shows the sky as before.
swaymsg '[app_id="org.wevo.Wevo"] fullscreen enable' >/dev/null
expect_size "in fullscreen" any 800 600
swaymsg '[app_id="org.wevo.Wevo"] fullscreen disable' >/dev/null
expect_size "after fullscreen" floating 324 343
sky_shown "after fullscreen" "$((x0 + 2))" "$((y0 + 21))"

# 3b. Two changes drawn while sway holds every buffer it was given since (the window has a new
#     set of buffers at its own size again): the second goes to a buffer of that set that no
#     frame has written, and still shows the whole picture. The program is stopped while sway
#     sends it Alt+G and Down, then sway while the program draws them.
kill -STOP "$wevo_pid"
input key alt+g
input key down
swaymsg -t get_version >/dev/null  # sway has sent both keys on
kill -STOP "$sway_pid"
kill -CONT "$wevo_pid"
drawn_while_held
kill -CONT "$sway_pid"
sky_below "with Against Move highlighted as sway held the buffers" "$((x0 + 1))" "$((y0 + 1))"
input key escape
input key escape
sky_shown "after Go closed again" "$((x0 + 2))" "$((y0 + 21))"

# 4. A click on Go opens it; a click on Exit (26 pixels down the drop-down's third line) ends
#    the program with status 0.
input move "$((x0 + 12))" "$((y0 + 9))" 800 600
input click
go_open "a click on Go" "$((x0 + 1))" "$((y0 + 1))"
input move "$((x0 + 25))" "$((y0 + 74))" 800 600
input click
input move 799 599 800 600
expect_exit_0 "Exit clicked"

# 5. An output scale of 1.5 (1200 x 900 pixels, 800 x 600 in sway's units): SDL gives the
#    324 x 343 window 486 x 515 pixels, and the content is shown there at the largest whole
#    zoom that fits, 1, centred in grey, each pixel one of the screen's. A click where Go is
#    drawn opens it, one where Exit is drawn ends the program.
swaymsg output HEADLESS-1 resolution 1200x900 scale 1.5 >/dev/null
input move 1199 899 1200 900
start_wevo
expect_size "at scale 1.5" floating 324 343
left=$((x0 * 3 / 2 + (486 - 324) / 2))
top=$((y0 * 3 / 2 + (515 - 343) / 2))
sky_shown "at scale 1.5" "$((left + 2))" "$((top + 21))"
[ "$(hex "$work/screen.png" "$((x0 * 3 / 2 + 3))" "$((y0 * 3 / 2 + 3))")" = C0C0C0 ] ||
  fail "at scale 1.5: not the window's grey around the content"
input move "$((left + 12))" "$((top + 9))" 1200 900
input click
go_open "at scale 1.5, a click where Go is drawn" "$((left + 1))" "$((top + 1))"
input move "$((left + 25))" "$((top + 74))" 1200 900
input click
expect_exit_0 "at scale 1.5, a click where Exit is drawn"
swaymsg output HEADLESS-1 resolution 800x600 scale 1 >/dev/null
input move 799 599 800 600

# 6. Tiled by a rule, at zoom 2 (648 x 686 asked): the tile (796 x 573) holds the content at
#    zoom 1 only, centred, with the window's grey around it. A click where Go is drawn opens it
#    and one where Exit is drawn ends the program.
swaymsg 'for_window [app_id="org.wevo.Wevo"] floating disable' >/dev/null
start_wevo -- --zoom 2
expect_size "tiled" tiled 796 573
left=$((x0 + (796 - 324) / 2))
top=$((y0 + (573 - 343) / 2))
sky_shown "tiled" "$((left + 2))" "$((top + 21))"
for p in "$((x0 + 5)) $((y0 + 5))" "$((x0 + 790)) $((y0 + 567))" "$((left - 1)) $((top + 100))"; do
  read -r px py <<<"$p"
  [ "$(hex "$work/screen.png" "$px" "$py")" = C0C0C0 ] ||
    fail "tiled: not the window's grey around the content at $px,$py"
done
input move "$((left + 12))" "$((top + 9))" 800 600
input click
go_open "a click where Go is drawn" "$((left + 1))" "$((top + 1))"
input key down
sky_below "tiled, with Against Move highlighted" "$((left + 1))" "$((top + 1))"
input key up
sky_below "tiled, with Free Move highlighted again" "$((left + 1))" "$((top + 1))"
input move "$((left + 25))" "$((top + 74))" 800 600
input click
expect_exit_0 "a click where Exit is drawn"
echo "PASS"
