#!/usr/bin/env bash
# The program's options as a user meets them, and the program started on the headless display.
#   process_test.sh WEVO MANUAL_PAGE
# Each run has no window system (and WEVO_DISPLAY=sdl), so a command line that the program
# wrongly took as a start would end with "cannot open a window" instead.
set -uo pipefail
wevo=$1
manual=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: status in $status, the streams in $tmp/out and $tmp/err.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY WEVO_DISPLAY=sdl "$wevo" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
}

usage_head='Usage: wevo [OPTION]...'

# args | status | first line of stdout | first line of stderr   ("-" for an empty stream)
while IFS='|' read -r args want_status want_out want_err; do
  read -ra argv <<<"$args"
  run "${argv[@]}"
  what="wevo $args"
  [ "$status" = "$want_status" ] || fail "$what: status $status, expected $want_status"
  out=$(head -n1 "$tmp/out"); err=$(head -n1 "$tmp/err")
  [ "$want_out" = - ] && want_out=""
  [ "$want_err" = - ] && want_err=""
  [ "$out" = "$want_out" ] || fail "$what: stdout begins '$out', expected '$want_out'"
  [ "$err" = "$want_err" ] || fail "$what: stderr begins '$err', expected '$want_err'"
done <<EOF2
--help|0|$usage_head|-
-h|0|$usage_head|-
--version|0|Wevo 1.0.0.1|-
--bogus|2|-|wevo: unknown option '--bogus'
-x|2|-|wevo: unknown option '-x'
--help=1|2|-|wevo: option '--help' takes no value
scene.gif|2|-|wevo: unexpected argument 'scene.gif' (only options are taken)
EOF2

# The version is one line, exactly.
run --version
[ "$(cat "$tmp/out")" = "Wevo 1.0.0.1" ] || fail "--version printed: $(cat "$tmp/out")"
# The help names every option; a fault prints the whole usage after its line.
run --help
for word in --help --version 'wevo(1)'; do
  grep -qF -- "$word" "$tmp/out" || fail "--help does not mention $word"
done
run --bogus
grep -qxF "$usage_head" "$tmp/err" || fail "an unknown option does not print the usage"
grep -qF -- --version "$tmp/err" || fail "the usage after a fault is not whole"
# The manual page documents every option that the usage lists.
run --help
for option in $(grep -oE -- '--[a-z][a-z-]*' "$tmp/out" | sort -u); do
  grep -qF -- "${option//-/\\-}" "$manual" || fail "the manual page lacks $option"
done
# Output that cannot be written is a failure, not a silent success.
if [ -w /dev/full ]; then
  env -u DISPLAY -u WAYLAND_DISPLAY "$wevo" --help >/dev/full 2>"$tmp/err"
  status=$?
  [ "$status" = 1 ] || fail "--help to a full disk: status $status"
  grep -qF "cannot write" "$tmp/err" || fail "--help to a full disk says: $(cat "$tmp/err")"
fi

# Started by hand on the headless display, the program has nothing to do: one line and
# status 1, no abort and no core dump.
WEVO_DISPLAY=headless "$wevo" >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" = 1 ] || fail "WEVO_DISPLAY=headless: status $status, stderr: $(cat "$tmp/err")"
[ "$(wc -l <"$tmp/err")" = 1 ] || fail "WEVO_DISPLAY=headless: not one line: $(cat "$tmp/err")"
grep -q '^Wevo: nothing to do: ' "$tmp/err" || fail "WEVO_DISPLAY=headless says: $(cat "$tmp/err")"

[ "$failures" = 0 ] || exit 1
echo "PASS"
