#!/usr/bin/env bash
# Runs a command on a private X server: starts Xvfb on a free display number (and a window
# manager on it, openbox unless --wm names another or --no-wm), runs the command with DISPLAY
# set, stops both, and exits with the command's status. With a window manager running,
# WEVO_E2E_WM=1 is set for the command; WEVO_E2E_XVFB_PID names the server (for a test that
# ends it).
#   xvfb-run.sh [--no-wm | --wm openbox|icewm] [--screen WxHxD] COMMAND [ARG...]
# Exits 77 (a skipped test; a failure under WEVO_REQUIRE_TOOLS) when Xvfb, or the window
# manager where wanted, is not installed.
set -uo pipefail
source "$(dirname "$0")/../support/require.sh"

wm=openbox
screen=1024x768x24
while [ $# -gt 0 ]; do
  case $1 in
    --no-wm) wm=; shift ;;
    --wm) wm=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || {
  echo "usage: $0 [--no-wm | --wm openbox|icewm] [--screen WxHxD] COMMAND [ARG...]" >&2
  exit 2
}
case $wm in
  '' | openbox | icewm) ;;
  *) echo "$0: no window manager $wm here" >&2; exit 2 ;;
esac

require Xvfb
if [ -n "$wm" ]; then require "$wm"; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display number itself and writes it to the descriptor we give it, so two
# runs at the same time never race for a number.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
pids+=($!)
number=$(timeout 20 head -n1 "$work/displayfd")
if [ -z "$number" ]; then
  echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$number" WEVO_E2E_XVFB_PID=${pids[0]}

if [ -n "$wm" ]; then
  case $wm in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    # Its own settings only: none of the user's, no start-up programs.
    icewm) HOME=$work icewm >"$work/wm.log" 2>&1 & ;;
  esac
  pids+=($!)
  # The manager is ready once it has published its check window.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  export WEVO_E2E_WM=1
fi

"$@"
exit $?
