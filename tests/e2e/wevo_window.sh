# Sourced by the X11 end-to-end scripts, which set `wevo` (the program) and either call
# wevo_scratch or set `work` (a scratch folder) and a function `fail` of their own.
#
# wevo_scratch: a scratch folder in `work`, removed on exit with the program (wevo_pid) ended,
# and `fail MESSAGE`, which prints the message and the program's standard error and exits 1.
wevo_scratch() {
  work=$(mktemp -d)
  wevo_pid=
  trap 'wevo_cleanup' EXIT
}
wevo_cleanup() {
  [ -n "$wevo_pid" ] && kill "$wevo_pid" 2>/dev/null && wait "$wevo_pid" 2>/dev/null
  rm -rf "$work"
}
fail() { echo "FAIL: $*"; [ -s "$work/wevo.err" ] && cat "$work/wevo.err"; exit 1; }

# start_wevo [ARG...]: starts the program with the arguments given (its output in
# $work/wevo.out and $work/wevo.err), waits for its window titled Wevo and activates it, then
# window_geometry. Sets wevo_pid and id.
start_wevo() {
  "$wevo" "$@" >"$work/wevo.out" 2>"$work/wevo.err" &
  wevo_pid=$!
  id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Wevo$' 2>/dev/null | head -n1)
  [ -n "$id" ] || fail "no window titled Wevo appeared ($*): $(cat "$work/wevo.err")"
  xdotool windowactivate --sync "$id" >/dev/null 2>&1
  sleep 0.5
  window_geometry
}

# Sets x0, y0, width and height: the native window's content (menu bar, client edge and
# client), its place and size on the screen.
window_geometry() {
  local info
  info=$(xwininfo -id "$id")
  x0=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  y0=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  width=$(awk '/^  Width:/ {print $2}' <<<"$info")
  height=$(awk '/^  Height:/ {print $2}' <<<"$info")
}
