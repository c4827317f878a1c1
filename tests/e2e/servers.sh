# Sourced by the end-to-end scripts that start servers of their own (a compositor, an X server,
# a window manager) beside the program.
#
# servers_scratch: a scratch folder in `work` and a list `pids`, to which the script adds each
# process it starts; on exit they are ended, last first (one the script stopped too), and the
# folder is removed.
servers_scratch() {
  work=$(mktemp -d)
  pids=()
  trap servers_cleanup EXIT
}
servers_cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null
    kill -CONT "${pids[i]}" 2>/dev/null
    wait "${pids[i]}" 2>/dev/null
  done
  rm -rf "$work"
}

# fail MESSAGE: prints it, keeps $work/$fail_picture as the test's screenshot when the script
# was given one to write (`screenshot`), shows the end of each log named in `fail_logs` (in
# $work), and exits 1.
fail_picture=
fail_logs=()
fail() {
  echo "FAIL: $*"
  if [ -n "${screenshot:-}" ] && [ -n "$fail_picture" ] && [ -f "$work/$fail_picture" ]; then
    cp "$work/$fail_picture" "$screenshot"
  fi
  local log
  for log in "${fail_logs[@]}"; do
    [ -s "$work/$log" ] && { echo "--- $log"; tail -n 30 "$work/$log"; }
  done
  exit 1
}
