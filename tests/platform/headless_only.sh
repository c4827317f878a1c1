#!/usr/bin/env bash
# The build that holds the headless display alone (-DWEVO_SDL=OFF): configures a build of its
# own, builds the program, the recorder and two unit tests in it, and fails if SDL has any part
# in them (an SDL include path or library in their commands, libSDL2 among the program's
# libraries). The program then tells a user who names no display why it cannot open one.
#   headless_only.sh SOURCE_DIR BUILD_DIR [CMAKE_ARGS...]
set -uo pipefail

src=$1
build=$2
shift 2
fail() { echo "FAIL: $*"; exit 1; }

# Unoptimised: only whether it builds, and what it links, is in question here.
cmake -S "$src" -B "$build" -G Ninja -DWEVO_SDL=OFF -DWEVO_TESTS=ON -DWEVO_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 "$@" >"$build.configure.log" 2>&1 ||
  fail "configure: $(tail -20 "$build.configure.log")"
targets=(wevo wevo-record display_headless_test app_test)
cmake --build "$build" --target "${targets[@]}" >"$build.build.log" 2>&1 ||
  fail "build: $(tail -30 "$build.build.log")"

sdl=$(ninja -C "$build" -t commands "${targets[@]}" | grep -io '[^ ]*sdl[^ ]*' | sort -u)
[ -z "$sdl" ] || fail "SDL in the commands that build ${targets[*]}: $sdl"
wevo=$(find "$build" -name wevo -type f -perm -u+x | head -n1)
[ -n "$wevo" ] || fail "no wevo in $build"
libs=$(ldd "$wevo") || fail "ldd $wevo"
! grep -qi 'libSDL' <<<"$libs" || fail "wevo loads SDL: $(grep -i libSDL <<<"$libs")"

err=$(env -u WEVO_DISPLAY "$wevo" 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] || fail "without WEVO_DISPLAY: exit status $status ($err)"
[[ "$err" == 'Wevo: cannot open a window: this build has no window system, only "headless" '* ]] ||
  fail "without WEVO_DISPLAY it says: $err"
err=$(WEVO_DISPLAY=sdl "$wevo" 2>&1 >/dev/null)
[[ "$err" == 'Wevo: cannot open a window: WEVO_DISPLAY is "sdl"; this build has "headless" '* ]] ||
  fail "WEVO_DISPLAY=sdl: $err"
"$(dirname "$(find "$build" -name display_headless_test -type f | head -n1)")/display_headless_test" \
  --gtest_brief=1 >"$build.test.log" 2>&1 || fail "display_headless_test: $(tail -30 "$build.test.log")"
echo "PASS: ${targets[*]} built without SDL; wevo says: $err"
