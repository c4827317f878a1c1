#!/usr/bin/env bash
# End to end at other screen depths, under Xvfb with openbox. On a 30-bit screen the client
# shows the sky, each channel as the visual holds it: 10 bits, the background's 8 with their
# top 2 repeated below them (so that white stays white). On an 8-bit screen, where SDL has no way to draw, the program says so in one
# line, "Wevo: cannot draw on this display (...)", and ends with status 1 without ever showing
# a window.
#   depth_e2e.sh WEVO BACKGROUND_BMP
# Runs itself on private X servers (xvfb-run.sh beside it). Exits 77 (skipped; a failure under
# WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ "${WEVO_E2E_WM:-}" != 1 ]; then
  "$here/xvfb-run.sh" --screen 1024x768x30 "$0" "$@" || exit $?
  exec "$here/xvfb-run.sh" --screen 1024x768x8 "$0" "$@"
fi

wevo=$1
background=$2
source "$here/../support/require.sh"
source "$here/wevo_window.sh"
require xdotool xwininfo xdpyinfo xwd convert

wevo_scratch

depth=$(xdpyinfo | awk '/depth of root window:/ {print $5; exit}')
case $depth in
  30)
    start_wevo
    [ "${width}x${height}" = 324x343 ] || fail "at depth 30 the content is ${width}x${height}"
    convert "$background" -depth 8 "rgb:$work/want.rgb" || fail "convert cannot read $background"
    # The window's own pixels as the server holds them. Each channel has 10 bits: its top 8
    # are to be the background's and its low 2 the top 2 repeated; a channel where they are not
    # is turned into another value, so that it differs from the background.
    xwd -silent -id "$id" >"$work/window.xwd" || fail "no screenshot"
    convert "$work/window.xwd" -crop "320x320+2+21" +repage \
      -fx "tt=floor(u*1023+0.5); hh=floor(tt/4); (tt%4==floor(tt/256)) ? hh/255 : 1-hh/255" \
      -depth 8 "rgb:$work/got.rgb" || fail "convert cannot read the screenshot"
    if ! difference=$(cmp "$work/want.rgb" "$work/got.rgb"); then
      byte=$(awk '{print $5}' <<<"$difference" | tr -d ,)
      pixel=$(((byte - 1) / 3))
      fail "depth 30: client pixel ($((pixel % 320)),$((pixel / 320))) differs from the sky"
    fi
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$wevo_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$wevo_pid" 2>/dev/null && fail "the program did not end after Alt+F4"
    wait "$wevo_pid"
    status=$?
    wevo_pid=
    [ "$status" = 0 ] || fail "exit status $status after Alt+F4"
    ;;
  8)
    timeout 30 "$wevo" >"$work/wevo.out" 2>"$work/wevo.err"
    status=$?
    [ "$status" = 1 ] || fail "on an 8-bit screen the exit status is $status, not 1"
    [ "$(wc -l <"$work/wevo.err")" = 1 ] &&
      grep -q '^Wevo: cannot draw on this display (.\+)$' "$work/wevo.err" ||
      fail "on an 8-bit screen it said: $(cat "$work/wevo.err")"
    [ -z "$(xdotool search --name '^Wevo$' 2>/dev/null)" ] || fail "it left a window behind"
    ;;
  *) fail "the screen has depth $depth" ;;
esac
echo "PASS (depth $depth)"
