#!/usr/bin/env bash
# End to end on the real display: Alt+G opens the program's "&Go" menu (the title selected, the
# drop-down with its raised edge below it), Esc twice closes it and the window shows again what
# it showed before, and Alt+G then x (Exit) ends the program with status 0. That start records
# the menu font it found; a second start takes the font from the record (one changed to another
# font shows), and corrects the record in the background.
#   menu_e2e.sh WEVO [SCREENSHOT_PNG]     SCREENSHOT_PNG: the window with its menu open
# Runs itself on a private X server with openbox (xvfb-run.sh beside it). Exits 77 (skipped; a
# failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  exec "$here/xvfb-run.sh" "$0" "$@"
fi

wevo=$1
screenshot=${2:-}
source "$here/../support/require.sh"
require xdotool xprop xwininfo import convert compare

work=$(mktemp -d)
wevo_pid=
cleanup() {
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null && wait "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

export XDG_CACHE_HOME=$work/cache
record=$XDG_CACHE_HOME/wevo/font
"$wevo" >"$work/wevo.out" 2>"$work/wevo.err" &
wevo_pid=$!

id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Wevo$' 2>/dev/null | head -n1)
[ -n "$id" ] || fail "no window titled Wevo appeared: $(cat "$work/wevo.err")"
xdotool windowactivate --sync "$id" >/dev/null 2>&1
sleep 0.5

info=$(xwininfo -id "$id")
x0=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
y0=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
width=$(awk '/^  Width:/ {print $2}' <<<"$info")
height=$(awk '/^  Height:/ {print $2}' <<<"$info")

# The native window's content: the menu bar (19 rows), then the client edge and the client.
shot() { import -window root "$1" || fail "no screenshot"; }
pixel() {  # pixel FILE X Y, in content coordinates
  convert "$1" -format "%[pixel:p{$((x0 + $2)),$((y0 + $3))}]" info:
}
content() {  # content FILE OUT: the window's content alone
  convert "$1" -crop "${width}x${height}+${x0}+${y0}" +repage "$2"
}

shot "$work/before.png"
content "$work/before.png" "$work/before-content.png"
[ "$(pixel "$work/before.png" 1 1)" = "srgb(192,192,192)" ] || fail "the menu bar is not grey"

xdotool key --clearmodifiers alt+g
sleep 0.5
shot "$work/open.png"
[ "$(pixel "$work/open.png" 1 1)" = "srgb(0,0,128)" ] || fail "Go is not selected: $(pixel "$work/open.png" 1 1)"
[ "$(pixel "$work/open.png" 0 19)" = "srgb(223,223,223)" ] || fail "no drop-down edge at (0,19)"
[ "$(pixel "$work/open.png" 1 20)" = "srgb(255,255,255)" ] || fail "no drop-down edge at (1,20)"
# The first item is selected; the drop-down's text is there.
[ "$(pixel "$work/open.png" 10 30)" = "srgb(0,0,128)" ] || fail "Free Move is not selected"
content "$work/open.png" "$work/open-content.png"
changed=$(compare -metric AE "$work/before-content.png" "$work/open-content.png" null: 2>&1)
[ "${changed%% *}" -gt 2000 ] 2>/dev/null || fail "the menu changed only $changed pixels"

if [ -n "$screenshot" ]; then
  read -r left right top bottom < <(xprop -id "$id" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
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
content "$work/closed.png" "$work/closed-content.png"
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
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/wevo.err")"

# The font found is on record.
found=$(sed -n 's/^path //p' "$record" 2>/dev/null)
[ -f "$found" ] || fail "no font on record: $(cat "$record" 2>&1)"
# Another font of the family on record, with that file's size and time: the next start draws
# the menu with it, and then records again what the lookup answers.
bold=$(dirname "$found")/DejaVuSans-Bold.ttf
[ -f "$bold" ] || { echo "PASS (the record's use not checked: no $bold)"; exit 0; }
read -r size seconds nanoseconds < <(stat -c '%s %.9Y' "$bold" | tr . ' ')
sed -i "s|^path .*|path $bold|; s|^file .*|file $size $seconds $((10#$nanoseconds))|" "$record"
"$wevo" >"$work/wevo.out" 2>"$work/wevo.err" &
wevo_pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Wevo$' 2>/dev/null | head -n1)
[ -n "$id" ] || fail "no window at the second start: $(cat "$work/wevo.err")"
sleep 0.5
info=$(xwininfo -id "$id")
x0=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
y0=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
shot "$work/bold.png"
content "$work/bold.png" "$work/bold-content.png"
diff=$(compare -metric AE "$work/before-content.png" "$work/bold-content.png" null: 2>&1)
[ "${diff%% *}" -gt 0 ] 2>/dev/null || fail "the menu does not show the recorded font"
for _ in $(seq 100); do grep -qxF "path $found" "$record" && break; sleep 0.1; done
grep -qxF "path $found" "$record" || fail "the record was not corrected: $(cat "$record")"
kill "$wevo_pid"
wait "$wevo_pid" 2>/dev/null
wevo_pid=
echo "PASS"
