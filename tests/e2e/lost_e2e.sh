#!/usr/bin/env bash
# End to end on X11: the X server goes away under the program, with the window idle, with its
# menu open and in the middle of a scene, each on a server of its own (xvfb-run.sh with
# openbox). Each time the program ends within a second with status 1 and one line of its own,
# spends next to no processor time on the dead connection and leaves no child running
# (lost.sh).
#   lost_e2e.sh WEVO
# Exits 77 (skipped; a failure under WEVO_REQUIRE_TOOLS) when Xvfb, openbox or the X tools are
# missing.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/require.sh"
source "$here/lost.sh"
source "$here/wevo_window.sh"
wevo=$1

if [ -z "${WEVO_E2E_LOST_STATE:-}" ]; then
  require pgrep getconf
  for state in idle menu scene; do
    WEVO_E2E_LOST_STATE=$state "$here/xvfb-run.sh" "$0" "$@" || exit $?
  done
  exit 0
fi

state=$WEVO_E2E_LOST_STATE
[ "${WEVO_E2E_WM:-}" = 1 ] || skip "no window manager (run under xvfb-run.sh)"
require xdotool xwininfo import convert compare

work=$(mktemp -d)
wevo_pid=
cleanup() {
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL ($state): $*"; exit 1; }

start_wevo
shot() { import -window root -crop "$2" +repage "$1" || fail "no screenshot"; }

case $state in
  idle) ;;
  menu)
    # Go open: its title shows selected, navy at the menu bar's left end.
    xdotool key --clearmodifiers alt+g
    sleep 0.4
    shot "$work/title.png" "1x1+$((x0 + 1))+$((y0 + 1))"
    [ "$(convert "$work/title.png" -format '%[hex:p{0,0}]' info:)" = 000080 ] ||
      fail "Alt+G did not open Go"
    ;;
  scene)
    # Free Move, the first item of Go: the client area changes from one moment to the next.
    xdotool key --clearmodifiers alt+g
    sleep 0.3
    xdotool key --clearmodifiers Return
    sleep 0.5
    client="320x320+$((x0 + 2))+$((y0 + 21))"
    shot "$work/first.png" "$client"
    sleep 0.2
    shot "$work/second.png" "$client"
    differ=$(compare -metric AE "$work/first.png" "$work/second.png" null: 2>&1)
    [ "${differ%% *}" -gt 0 ] 2>/dev/null || fail "no scene runs ($differ)"
    ;;
esac

expect_lost "$wevo_pid" "$WEVO_E2E_XVFB_PID" "$state" "$work/wevo.err"
wevo_pid=
echo "PASS ($state): ended $lost_ms ms after the X server, with $lost_cpu_ms ms of processor time"
