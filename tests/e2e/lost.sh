# Sourced by the end-to-end tests: the display goes away under a running program.
#
# expect_lost PID SERVER_PID WHAT ERR_FILE: kills the display's server (SIGKILL, as a crash
# would end it) and checks that the program PID, a child of the calling shell, ends within a
# second with status 1, having written exactly one line on standard error (ERR_FILE), its own:
# "Wevo: lost the connection to the display (<reason>)"; that it used little processor time
# from the kill to its end (it does not spin on the dead connection); and that no child of it
# is left running. WHAT names the state for the messages. Calls fail (the caller's) on a fault;
# sets lost_ms and lost_cpu_ms to the time to the end and the processor time over it.

# The processor time (user and system) PID has used, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086
  set -- $stat
  echo $((${12} + ${13}))
}

expect_lost() {
  local pid=$1 server=$2 what=$3 err=$4
  local hz children before after now start
  hz=$(getconf CLK_TCK)
  children=$(pgrep -P "$pid" | tr '\n' ' ')
  before=$(cpu_ticks "$pid") || fail "$what: the program ended before its display did"
  after=$before
  start=$(date +%s%N)
  kill -KILL "$server"
  # Sampled until the program is gone: its last sample is at most one step before its end.
  while kill -0 "$pid" 2>/dev/null; do
    now=$(cpu_ticks "$pid") && after=$now
    [ $(($(date +%s%N) - start)) -lt 5000000000 ] ||
      fail "$what: the program still runs 5 s after its display went away" \
        "($(((after - before) * 1000 / hz)) ms of processor time since)"
    sleep 0.01
  done
  lost_ms=$((($(date +%s%N) - start) / 1000000))
  lost_cpu_ms=$(((after - before) * 1000 / hz))
  wait "$pid"
  local status=$?
  [ "$status" = 1 ] || fail "$what: exit status $status after the display went away"
  [ "$lost_ms" -le 1000 ] || fail "$what: the program took $lost_ms ms to end"
  # A program that spins on the dead connection uses the whole of its time; one that waits
  # ends at the first look, in a few milliseconds.
  [ "$lost_cpu_ms" -le 200 ] ||
    fail "$what: $lost_cpu_ms ms of processor time in the $lost_ms ms after the display went away"
  local lines
  lines=$(wc -l <"$err")
  [ "$lines" = 1 ] && grep -Eq '^Wevo: lost the connection to the display \(.+\)$' "$err" ||
    fail "$what: standard error is not the one line of a lost display: $(cat "$err")"
  local child
  for child in $children; do
    kill -0 "$child" 2>/dev/null && fail "$what: child $child ($(cat "/proc/$child/comm")) is left"
  done
  return 0
}
