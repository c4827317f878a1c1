#!/usr/bin/env bash
# End to end on the real display. A first start shows the sky in the client and draws its menu
# in the DejaVu Sans built into the program: no font file is opened, Fontconfig is not loaded,
# and nothing is kept in the user's cache. Alt+G opens the program's "&Go" menu (the title selected, the drop-down with
# its raised edge below it); the menu bar closed and the menu open look exactly as in the
# reference picture beside this script. Esc twice closes the menu and the window shows again
# what it showed before, and Alt+G then x (Exit) ends the program with status 0.
#   menu_e2e.sh WEVO [SCREENSHOT_PNG]     SCREENSHOT_PNG: the window with its menu open
# WEVO_E2E_WRITE_REFERENCE=1 writes the reference picture from this run instead of comparing
# with it: after a change that is meant to change how the menu looks, and only then.
# Runs itself on a private X server with openbox (xvfb-run.sh beside it), the program under
# strace, which lists the files it opens. Exits 77 (skipped) when a tool is missing; with
# WEVO_REQUIRE_TOOLS=1 that is a failure.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" "$0" "$@"
fi

wevo=$1
screenshot=${2:-}
background=$here/../../res/background.bmp
reference=$here/menu_reference.png
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xprop xwininfo import convert compare strace

work=$(mktemp -d)
wevo_pid=
program_pid=
cleanup() {
  # strace leaves its program running when it is stopped: the program goes first.
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null && wait "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A first start under strace (where the leak checker cannot run) until its menu is open, drawn
# in the program's own font: no font file was opened (nor a font folder or Fontconfig's
# configuration or caches) and Fontconfig is not loaded.
program=$wevo
wevo=strace
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 XDG_CACHE_HOME=$work/cache \
  start_wevo -f -qq -o "$work/opened" -e trace=open,openat,openat2 -- "$program"
wevo=$program
program_pid=$(ps -o pid= --ppid "$wevo_pid" | tr -d ' ')
[ -n "$program_pid" ] || fail "the program does not run under strace"
xdotool key --clearmodifiers alt+g
sleep 0.5
opened=$(grep -oE '"[^"]*"' "$work/opened" | sort -u)
fonts=$(grep -iE '\.(ttf|otf|ttc|pfb|pcf|woff2?)(\.gz)?"$|/fonts(/|"$)|fontconfig' <<<"$opened")
[ -z "$fonts" ] || fail "the program opened $(tr '\n' ' ' <<<"$fonts")"
grep -q 'libSDL2' <<<"$opened" || fail "strace saw no files opened: $(head -c 300 "$work/opened")"
maps=$(cat "/proc/$program_pid/maps") || fail "cannot read the program's memory map"
if grep -qE 'libfontconfig|\.(ttf|otf)$' <<<"$maps"; then
  fail "the program maps $(grep -E 'libfontconfig|\.(ttf|otf)$' <<<"$maps" | awk '{print $6}' | sort -u)"
fi
kill "$program_pid"
wait "$wevo_pid" 2>/dev/null
wevo_pid=
program_pid=

XDG_CACHE_HOME=$work/cache start_wevo

# The native window's content: the menu bar (19 rows), then the client edge and the client.
shot() { import -window root "$1" || fail "no screenshot"; }
pixel() {  # pixel FILE X Y, in content coordinates
  convert "$1" -format "%[pixel:p{$((x0 + $2)),$((y0 + $3))}]" info:
}
crop() {  # crop FILE WxH+X+Y OUT: part of the window's content
  local size=${2%%+*} at=${2#*+}
  convert "$1" -crop "$size+$((x0 + ${at%%+*}))+$((y0 + ${at#*+}))" +repage "$3" ||
    fail "cannot crop $1"
}
# same ACTUAL EXPECTED WHAT: the two pictures hold the same pixels, or the first that differs
# is named and the actual picture kept.
same() {
  local size
  size=$(convert "$2" -format '%wx%h' info:) || fail "cannot read $2"
  convert "$1" -depth 8 "rgb:$work/actual.rgb" && convert "$2" -depth 8 "rgb:$work/expected.rgb" ||
    fail "cannot convert $1 or $2"
  local difference
  if ! difference=$(cmp "$work/actual.rgb" "$work/expected.rgb" 2>&1); then
    local kept=${TMPDIR:-/tmp}/menu_e2e-actual.png byte
    cp "$1" "$kept"
    byte=$(awk '/differ/ {print $5}' <<<"$difference" | tr -d ,)
    [ -n "$byte" ] || fail "$3: $difference (actual picture in $kept, expected $size)"
    fail "$3: pixel ($(((byte - 1) / 3 % ${size%x*})),$(((byte - 1) / 3 / ${size%x*}))) differs" \
      "from $2 (actual picture in $kept)"
  fi
}

shot "$work/before.png"
crop "$work/before.png" "${width}x${height}+0+0" "$work/before-content.png"

# The client shows the sky from its origin, pixel for pixel.
crop "$work/before.png" 320x320+2+21 "$work/client.png"
same "$work/client.png" "$background" "the client at the first start"

# Nothing is kept in the user's cache.
[ ! -e "$work/cache/wevo" ] ||
  fail "the program keeps $(find "$work/cache/wevo" | tr '\n' ' ')in the cache"

xdotool key --clearmodifiers alt+g
sleep 0.5
shot "$work/open.png"
[ "$(pixel "$work/open.png" 1 1)" = "srgb(0,0,128)" ] || fail "Go is not selected: $(pixel "$work/open.png" 1 1)"
[ "$(pixel "$work/open.png" 0 19)" = "srgb(223,223,223)" ] || fail "no drop-down edge at (0,19)"
[ "$(pixel "$work/open.png" 1 20)" = "srgb(255,255,255)" ] || fail "no drop-down edge at (1,20)"
# The first item is selected.
[ "$(pixel "$work/open.png" 10 30)" = "srgb(0,0,128)" ] || fail "Free Move is not selected"

# The bar closed, then the bar and the drop-down open, as the reference shows them.
crop "$work/before.png" "${width}x19+0+0" "$work/bar.png"
crop "$work/open.png" "${width}x90+0+0" "$work/menu.png"
convert "$work/bar.png" "$work/menu.png" -append "$work/menus.png" ||
  fail "cannot join the pictures"
if [ "${WEVO_E2E_WRITE_REFERENCE:-}" = 1 ]; then
  convert "$work/menus.png" -define png:exclude-chunks=date,time "$reference" ||
    fail "cannot write $reference"
  echo "wrote $reference"
else
  same "$work/menus.png" "$reference" "the menu"
fi

if [ -n "$screenshot" ]; then
  # The frame's extents, once the window manager has set them on a busy machine.
  extents=
  for _ in $(seq 50); do
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //; s/,//gp')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  read -r left right top bottom <<<"$extents"
  [ -n "${bottom:-}" ] || fail "the window has no frame extents"
  convert "$work/open.png" \
    -crop "$((width + left + right))x$((height + top + bottom))+$((x0 - left))+$((y0 - top))" \
    +repage "$screenshot" || fail "cannot write $screenshot"
fi

# Esc goes back to the bar, Esc again leaves the menu: the window is as it was.
xdotool key Escape
sleep 0.2
xdotool key Escape
sleep 0.5
shot "$work/closed.png"
crop "$work/closed.png" "${width}x${height}+0+0" "$work/closed-content.png"
diff=$(compare -metric AE "$work/before-content.png" "$work/closed-content.png" null: 2>&1)
[ "${diff%% *}" = 0 ] || fail "after Esc, Esc the window differs from before in $diff pixels"

# Exit from the keyboard ends the program with status 0.
xdotool key --clearmodifiers alt+g
sleep 0.3
xdotool key x
for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after Exit"
wait "$wevo_pid"
status=$?
wevo_pid=
program_pid=
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/wevo.err")"
echo "PASS"
