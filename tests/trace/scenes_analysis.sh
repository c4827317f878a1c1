#!/usr/bin/env bash
# bench/scenes --analyse on a small trace whose figures are known: a scene frame is a DrawAll
# and the present after it; presents of start-up and of the menu do not count.
#   scenes_analysis.sh BENCH_SCENES
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ms=1000000
{
  echo "exec 0 0"
  echo "present $((50 * ms)) $((4 * ms))"    # start-up
  echo "present $((900 * ms)) $((1 * ms))"   # the menu closing
  t=1000
  # Five frames shown (present ends) at 1002, 1022, 1042, 1064 and 1094 ms: periods 20, 20,
  # 22 and 30. DrawAll takes 1 to 5 ms, the present 1, 1, 1, 2 and 1 ms.
  for f in "1000 1 1001 1" "1020 2 1021 1" "1040 3 1041 1" "1060 4 1062 2" "1090 5 1093 1"; do
    read -r d dd p pd <<<"$f"
    echo "DrawAll $((d * ms)) $((dd * ms))"
    echo "present $((p * ms)) $((pd * ms))"
    [ "$d" = 1040 ] && echo "present $((1050 * ms)) $((3 * ms))"  # a repaint between frames
  done
} >"$work/trace"
got=$("$1" --analyse "$work/trace")
want="frames=5 period_med=21.000 period_p99=30.000 scene_s=0.113 drawall_med=3.000 drawall_p99=5.000 present_med=1.000 present_p99=2.000"
if [ "$got" != "$want" ]; then
  echo "FAIL: got  $got"
  echo "      want $want"
  exit 1
fi
echo "PASS: $got"
