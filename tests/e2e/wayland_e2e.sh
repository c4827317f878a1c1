#!/usr/bin/env bash
# End to end on native Wayland: Weston (its X11 backend, nested in a private Xvfb) with Wevo as
# its client through SDL's Wayland driver and no DISPLAY. The window appears at its size with
# the menu bar and the sky, pixel for pixel, inside libdecor's title bar, not drawn with
# OpenGL; Go opened and closed from the keyboard leaves the sky as it was; Alt+G and Enter start
# Free Move, which animates; Exit from the menu ends the program with status 0; a second run's
# title-bar close button, clicked while its scene runs, ends it with status 0 too. Then Weston
# is killed under the program, with its window idle, with its menu open and mid-scene: each
# time the program ends within a second with status 1 and one line of its own (lost.sh).
#   wayland_e2e.sh WEVO BACKGROUND_BMP [SCREENSHOT_PNG]   SCREENSHOT_PNG: Weston's screen
# Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when Xvfb, Weston or the X tools are
# missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${WEVO_E2E_WESTON_X:-}" ]; then
  source "$here/../support/require.sh"
  require Xvfb weston xdotool xwininfo import convert compare pgrep getconf
  WEVO_E2E_WESTON_X=1 exec "$here/xvfb-run.sh" --no-wm "$0" "$@"
fi

wevo=$1
background=$2
screenshot=${3:-}
source "$here/lost.sh"

source "$here/servers.sh"
servers_scratch
fail_picture=root.png
fail_logs=(wevo.err weston.log)

# Weston on the X server, with its own runtime directory and socket.
export XDG_RUNTIME_DIR=$work/runtime
socket=wevo-e2e
# The panel's clock would put the time of day on the screen: its anti-aliased digits can hold
# the menu bar's grey, at some minutes and not others. A closed window leaves the screen at
# once, not fading out in a picture that could pass for the next one.
printf '[shell]\nclock-format=none\nclose-animation=none\n' >"$work/weston.ini"

# Starts Weston and waits for its desktop; sets weston_pid.
start_weston() {
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=x11-backend.so --use-pixman --width=800 --height=600 --socket="$socket" \
    --config="$work/weston.ini" --idle-time=0 >"$work/weston.log" 2>&1 &
  weston_pid=$!
  pids+=($weston_pid)
  local _
  for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && xdotool search --class '^Weston Compositor$' >/dev/null 2>&1 &&
      break
    sleep 0.05
  done
  xdotool search --class '^Weston Compositor$' >/dev/null 2>&1 || fail "Weston did not start"
  sleep 1  # its desktop shell (panel and background) starts after the socket
  # Weston draws its pointer into the picture: it rests in the screen's bottom-left corner, on
  # the background, until the test moves it. Weston's X11 backend moves its pointer by the X
  # pointer's motions, from where that last entered its 800 x 600 window, which need not be
  # where the pointer was when Weston started: the pointer enters it anew from outside, and
  # Weston's is then where the X pointer is.
  xdotool mousemove 900 700 mousemove 5 595
}

shot() { import -window root "$work/root.png" || fail "no screenshot"; }
hex() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }

# The sky's corners and middle, to find the window on the screen.
bg_a=$(hex "$background" 0 0)
bg_b=$(hex "$background" 319 319)
bg_c=$(hex "$background" 160 100)

# Sets x0 y0 to the screen position of the window's content (menu bar at the top, then the
# client edge and the 320 x 320 sky), when it is on the screen: below the panel (32 pixels
# high), the menu bar is the only thing of its grey on Weston's screen, and the sky's corners
# and middle must be where they belong.
locate() {
  shot
  local box
  box=$(convert "$work/root.png" -crop 800x568+0+32 +repage -fill black +opaque '#C0C0C0' \
    -trim -format '%w %h %X %Y' info: 2>/dev/null)
  read -r w h x0 y0 <<<"$box"
  x0=${x0#+}
  y0=${y0#+}
  y0=$((y0 + 32))
  [ "$w" = 324 ] && [ "${x0:0:1}" != - ] || return 1
  [ "$(hex "$work/root.png" "$((x0 + 2))" "$((y0 + 21))")" = "$bg_a" ] &&
    [ "$(hex "$work/root.png" "$((x0 + 321))" "$((y0 + 340))")" = "$bg_b" ] &&
    [ "$(hex "$work/root.png" "$((x0 + 162))" "$((y0 + 121))")" = "$bg_c" ]
}

# Starts the program on Weston and waits for its window; sets wevo_pid and the window's place.
# The window of a program before must have left the screen first: its picture could pass for
# the new one's.
start_wevo() {
  local _
  for _ in $(seq 50); do gone && break; sleep 0.1; done
  gone || fail "a window with the menu bar's grey stayed on Weston's screen"
  env -u DISPLAY WAYLAND_DISPLAY="$socket" SDL_VIDEODRIVER=wayland "$wevo" \
    >"$work/wevo.out" 2>"$work/wevo.err" &
  wevo_pid=$!
  pids+=($wevo_pid)
  for _ in $(seq 100); do
    locate && return
    kill -0 "$wevo_pid" 2>/dev/null || fail "the program ended before its window appeared"
    sleep 0.2
  done
  fail "no window with the sky appeared on Weston's screen (its grey: ${w:-none} x ${h:-none}" \
    "at ${x0:-?},${y0:-?})"
}

# True when nothing of the menu bar's grey is on the screen below the panel.
gone() {
  shot
  [ "$(convert "$work/root.png" -crop 800x568+0+32 +repage -fill black +opaque '#C0C0C0' \
    -format '%[fx:maxima.r]' info:)" = 0 ]
}

# move_to X Y: moves the window with Weston's Super+drag on its sky until its content's
# top-left corner is at X,Y. Weston places a window anywhere below its panel, with the title
# bar above it maybe under the panel, which lies on top and takes the clicks there.
move_to() {
  local fx=$((x0 + 160)) fy=$((y0 + 200)) _
  xdotool mousemove "$fx" "$fy" keydown super mousedown 1 \
    mousemove "$((fx + $1 - x0))" "$((fy + $2 - y0))" mouseup 1 keyup super
  for _ in $(seq 30); do
    locate && [ "$x0 $y0" = "$1 $2" ] && return
    sleep 0.1
  done
  fail "the window did not move to $1,$2 (its content is at ${x0:-?},${y0:-?})"
}

# Waits up to 20 s for the program to end; fails unless its status is 0.
expect_exit_0() {
  for _ in $(seq 200); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$wevo_pid"
  local status=$?
  [ "$status" = 0 ] || fail "exit status $status after $1"
}

client() {  # client OUT: the 320 x 320 client area of the last screenshot
  convert "$work/root.png" -crop "320x320+$((x0 + 2))+$((y0 + 21))" +repage "$1"
}

# animating WHEN: fails unless the client area changes within 2 s of a first screenshot, as it
# does while a scene runs.
animating() {
  local differ _
  shot
  client "$work/first.png"
  for _ in $(seq 10); do
    sleep 0.2
    shot
    client "$work/second.png"
    differ=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1)
    [ "${differ%% *}" -gt 0 ] 2>/dev/null && return
  done
  fail "no scene ran $1 ($differ)"
}

# True when the close button shows red, as libdecor shows it under the pointer; sets button.
close_lit() {
  shot
  button=$(hex "$work/root.png" "$((x0 + 323 - 28))" "$((y0 - 20))")
  [ $((16#${button:0:2})) -gt 200 ] && [ $((16#${button:2:2})) -lt 150 ]
}

# 1. The window: the sky pixel for pixel in the client area, the menu bar above it, and
#    libdecor's title bar above that (not the screen's background).
start_weston
start_wevo
sleep 0.5
shot
client "$work/sky.png"
differ=$(compare -metric AE "$work/sky.png" "$background" null: 2>&1)
[ "${differ%% *}" = 0 ] || fail "the client area differs from the sky in $differ pixels"
[ "$(hex "$work/root.png" "$((x0 + 323))" "$((y0 + 342))")" = FFFFFF ] ||
  fail "no client edge at the content's bottom-right corner"
# libdecor's title bar, dark, above the menu bar: left of the title and between the buttons.
for p in "5 12" "200 20"; do
  read -r px py <<<"$p"
  title=$(hex "$work/root.png" "$((x0 + px))" "$((y0 - py))")
  [ $((16#${title:0:2} + 16#${title:2:2} + 16#${title:4:2})) -lt 150 ] ||
    fail "no title bar above the menu bar (content ($px,-$py) is #$title)"
done
[ -n "$screenshot" ] && cp "$work/root.png" "$screenshot"
# The window presents in shared memory, not through SDL's OpenGL window surface: on this
# machine without a GPU that surface would start Mesa's rasteriser threads (llvmpipe-N).
grep -qs '^llvmpipe' /proc/"$wevo_pid"/task/*/comm && fail "the program presents through OpenGL"

# 2. Go opened from the keyboard and closed (Alt+G, Esc, Esc): the client shows the sky again,
#    pixel for pixel. Each presentation writes only what changed, into a buffer the compositor
#    has given back, which must first catch up with what the others showed since.
xdotool key --clearmodifiers alt+g
sleep 0.4
shot
[ "$(hex "$work/root.png" "$((x0 + 1))" "$((y0 + 1))")" = 000080 ] || fail "Alt+G did not open Go"
xdotool key Escape
sleep 0.2
xdotool key Escape
for _ in $(seq 15); do
  sleep 0.2
  shot
  client "$work/closed.png"
  differ=$(compare -metric AE "$work/closed.png" "$background" null: 2>&1)
  [ "${differ%% *}" = 0 ] && break
done
[ "${differ%% *}" = 0 ] || fail "after Go opened and closed the client differs from the sky in" \
  "$differ pixels"

# 3. Free Move from the keyboard: Alt+G, then Enter on the first item. The pointer rests on the
#    menu bar's right end, out of the scene's way.
xdotool mousemove "$((x0 + 300))" "$((y0 + 8))"
sleep 0.2
xdotool key --clearmodifiers alt+g
sleep 0.4
shot
[ "$(hex "$work/root.png" "$((x0 + 1))" "$((y0 + 1))")" = 000080 ] || fail "Alt+G did not open Go"
xdotool key Return
sleep 0.5
animating "after Free Move"

# 4. Exit from the menu in mid-scene: Alt+G, then x.
xdotool key --clearmodifiers alt+g
sleep 0.4
xdotool key x
expect_exit_0 "Exit"

# 5. The title bar's close button, in mid-scene: libdecor draws it at the right end of the
#    title bar (24 pixels high), which ends where the content ends. The scene must still be
#    running when the button is clicked.
start_wevo
move_to 200 150
xdotool mousemove "$((x0 + 300))" "$((y0 + 8))" click 1  # the menu bar's empty end
sleep 0.2
xdotool key --clearmodifiers alt+g
sleep 0.4
xdotool key Return
sleep 0.5
xdotool mousemove "$((x0 + 323 - 12))" "$((y0 - 12))"
for _ in $(seq 25); do close_lit && break; sleep 0.2; done
close_lit || fail "the close button does not show the pointer on it (#$button)"
animating "when the close button was clicked"
xdotool click 1
expect_exit_0 "the close button"

# 6. The compositor goes away, on a Weston of its own each time (on a socket of its own: a
#    killed Weston leaves its socket's file behind).
for state in idle menu scene; do
  kill "$weston_pid" 2>/dev/null
  wait "$weston_pid" 2>/dev/null
  socket=wevo-e2e-$state
  start_weston
  start_wevo
  case $state in
    menu)
      xdotool key --clearmodifiers alt+g
      sleep 0.4
      shot
      [ "$(hex "$work/root.png" "$((x0 + 1))" "$((y0 + 1))")" = 000080 ] ||
        fail "Alt+G did not open Go"
      ;;
    scene)
      xdotool mousemove "$((x0 + 300))" "$((y0 + 8))"
      xdotool key --clearmodifiers alt+g
      sleep 0.4
      xdotool key Return
      sleep 0.5
      animating "before the compositor went away"
      ;;
  esac
  expect_lost "$wevo_pid" "$weston_pid" "$state" "$work/wevo.err"
  echo "lost ($state): ended $lost_ms ms after Weston, with $lost_cpu_ms ms of processor time"
done
echo "PASS"
