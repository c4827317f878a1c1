#!/usr/bin/env bash
# --zoom N, --zoom=N and WEVO_ZOOM=N: a bad value is one line naming the option and exit status
# 2, before any window; a good one gets as far as opening the display (which, with no window
# system here, fails with status 1). The option wins over the environment.
#   zoom_option.sh WEVO
set -uo pipefail
wevo=$1
failed=0
check() {  # check STATUS WORD ZOOM_ENV ARG...
  local want=$1 word=$2 env=$3
  shift 3
  local err status
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY WEVO_DISPLAY=sdl WEVO_ZOOM="$env" "$wevo" "$@" 2>&1 >/dev/null)
  status=$?
  if [ "$status" != "$want" ] || [ "$(printf '%s\n' "$err" | wc -l)" != 1 ] ||
     [[ "$err" != *"$word"* ]]; then
    echo "FAIL: WEVO_ZOOM='$env' $*: status $status (want $want), said: $err"
    failed=1
  fi
}
for bad in 0 5 two -1 2x ""; do
  check 2 "--zoom" "" --zoom "$bad"
  check 2 "--zoom" "" "--zoom=$bad"
done
check 2 "WEVO_ZOOM" 5
check 2 "WEVO_ZOOM" two
for good in 1 2 3 4; do
  check 1 "cannot open a window" "" --zoom "$good"
  check 1 "cannot open a window" "$good"
done
check 1 "cannot open a window" two --zoom=2
exit $failed
