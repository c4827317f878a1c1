# Sourced by the end-to-end tests on wlroots compositors (sway, cage) on their headless
# backends, with pixman drawing and grim taking the screenshots. The caller sets `work` (a
# directory of its own) and `pids` (processes to end on exit, in order), and defines fail.
#
# The compositors refuse to run as root: as root they run in a user namespace of their own,
# where they are not root but still reach the test's files.

export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
export WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET

# as_user COMMAND... &: COMMAND in the background, in a user namespace when the caller is
# root. It replaces the background shell, so that $! is COMMAND's own process.
as_user() {
  if [ "$(id -u)" = 0 ]; then
    exec unshare --user "$@"
  fi
  exec "$@"
}

# wait_socket: waits for the compositor's Wayland socket and exports WAYLAND_DISPLAY.
wait_socket() {
  local _ s
  for _ in $(seq 100); do
    for s in "$XDG_RUNTIME_DIR"/wayland-*; do
      [ -S "$s" ] && { export WAYLAND_DISPLAY=${s##*/}; return 0; }
    done
    sleep 0.05
  done
  fail "the compositor made no Wayland socket"
}

shot() { grim "$work/screen.png" || fail "grim took no screenshot"; }
hex() { convert "$1" -format "%[hex:p{$2,$3}]" info:; }

# crop_differs X Y PICTURE: how many pixels of the last screenshot, from X,Y on over
# PICTURE's size, differ from PICTURE.
crop_differs() {
  local size
  size=$(convert "$3" -format '%wx%h' info:)
  convert "$work/screen.png" -crop "$size+$1+$2" +repage "$work/crop.png"
  local differ
  differ=$(compare -metric AE "$work/crop.png" "$3" null: 2>&1)
  echo "${differ%% *}"
}

# Input through the compositor's virtual keyboard and pointer (wl_input): start_input, then
# input COMMAND (see wl_input.cpp), which waits for the compositor to have it.
start_input() {
  coproc INPUT { exec "$wl_input" 2>"$work/wl_input.err"; }
  pids+=("$INPUT_PID")
  local reply
  read -r -t 5 reply <&"${INPUT[0]}"
  [ "$reply" = ready ] || fail "no virtual keyboard and pointer: $(cat "$work/wl_input.err")"
}
input() {
  local reply
  echo "$*" >&"${INPUT[1]}"
  read -r -t 5 reply <&"${INPUT[0]}"
  [ "$reply" = ok ] || fail "the input '$*' was not taken: ${reply:-no answer}"
}
