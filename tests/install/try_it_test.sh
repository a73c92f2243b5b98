#!/usr/bin/env bash
# The README's "Try it with the reference receiver", as a person follows it on
# one machine, on the X server this script runs under (scripts/with-xvfb):
# the receiver with --media --show-video prints the display code and the
# password for its address; the program, started on a fresh home folder, is
# driven by the keyboard only: accept the licence, type the code and the
# password, Next, Share, the first screen, Share. The receiver shows the video
# in its window and decodes frames.
# A second round gives the receiver a display that goes away before the video
# starts, so its window cannot open: it still decodes frame after frame (the
# failed window once stopped the whole stream, and ICE failed 50 s later).
#
# "One machine" is a private network namespace with the machine's address
# (192.168.77.1), so that none of the program's candidate addresses reaches
# another host. Needs root (ip netns).
# Usage: try_it_test.sh <build dir>
set -euo pipefail
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root for a network namespace" >&2; exit 77; }

work=$(mktemp -d)
name=qvtry$$
pids=()
xvfb=""
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  "$root/scripts/netns" down "$name"
  rm -rf "$work"
}
trap cleanup EXIT
# A receiver that ended must not end this script through its console pipe.
trap '' PIPE
fail() {
  echo "FAIL: $*" >&2
  echo "--- receiver" >&2; tail -n 40 "$work/receiver.log" >&2 || true
  echo "--- program" >&2; tail -n 40 "$work/app.log" >&2 || true
  mkdir -p "$build/artifacts/screenshots"
  xwd -root -silent | convert xwd:- "$build/artifacts/screenshots/try_it_failure.png" 2>/dev/null || true
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}

"$root/scripts/netns" up "$name"
address=192.168.77.1
# The commands below keep their process id through the namespace's exec.
netns_exec=("$root/scripts/netns" exec "$name" tx)

keys() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool "$@"
  sleep 0.4
}
logged() { grep -q "$1" "$work/app.log"; }
frames_at_least() {
  echo media-stats >&3 2>/dev/null || return 1
  sleep 0.3
  local count
  count=$(sed -n 's/^media frames=\([0-9]*\) .*/\1/p' "$work/receiver.log" | tail -1)
  [ "${count:-0}" -ge "$1" ]
}

# One try: the receiver on the display $1, the program on this one.
try_it() {
  local receiver_display=$1
  : >"$work/receiver.log"
  rm -f "$work/console"
  mkfifo "$work/console"
  # Terminal one: the receiver, its console on a pipe this script writes to.
  DISPLAY=$receiver_display "${netns_exec[@]}" "$build/tools/receiver/quorvel-receiver" --address "$address" \
    --media --show-video <"$work/console" >"$work/receiver.log" 2>&1 &
  receiver=$!
  pids+=($receiver)
  exec 3>"$work/console"
  wait_for 100 grep -q '^Password: ' "$work/receiver.log" || fail "the receiver printed no password"
  code=$(sed -n 's/^Display code: \([0-9]*\)$/\1/p' "$work/receiver.log")
  [ "${#code}" -ge 8 ] || fail "the display code \"$code\" is too short for the program's field"
  grep -q '^Password: any four digits' "$work/receiver.log" || fail "no password to type"
  password=1234
  [ -z "${before_video:-}" ] || $before_video

  # Terminal two: the program, on a fresh home folder.
  rm -rf "$work/home"
  mkdir -p "$work/home"
  "${netns_exec[@]}" env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" QT_QPA_PLATFORM=xcb QUORVEL_LOG_STDERR=1 \
    "$build/src/quorvel-sender" >"$work/app.log" 2>&1 &
  app=$!
  pids+=($app)
  window=""
  found_window() { window=$(xdotool search --all --pid "$app" --name '^Quorvel Sender$' 2>/dev/null | head -1); [ -n "$window" ]; }
  wait_for 300 found_window || fail "no window"

  # The licence: the text has the focus; two tabs reach "Agree". A loaded
  # machine may show the page later: press again until it takes.
  for _ in 1 2 3 4 5 6 7 8; do
    sleep 2
    logged 'click_eula' && break
    keys key Tab Tab Return
    wait_for 30 logged 'click_eula' && break
  done
  logged 'click_eula' || fail "the licence was not accepted"
  sleep 1
  # The main page: Quick Connect, then the code field; Enter moves to the
  # password, Enter there is Next.
  keys key Tab Tab
  keys type --delay 40 "$code"
  keys key Return
  keys type --delay 40 "$password"
  keys key Return
  wait_for 150 grep -q '^client .* joined' "$work/receiver.log" || fail "the program did not connect"
  wait_for 100 logged 'ViewState.selectRole' || fail "no role page"
  sleep 1
  # The role page: a tab reaches Share, the first card.
  keys key Tab Return
  wait_for 100 logged 'ViewState.selectScreen' || fail "no source dialog"
  # The source dialog: past the close button and the three tabs to the first
  # screen; Space picks it; past Cancel to Share.
  sleep 1.5
  keys key Tab Tab Tab Tab Tab space
  keys key Tab Tab Return
  wait_for 200 frames_at_least 1 || fail "the receiver decoded no frame"
}

end_try() {
  exec 3>&-
  kill "$app" "$receiver" 2>/dev/null || true
  wait "$app" "$receiver" 2>/dev/null || true
}

# Something on the shared screen that changes every second, so that frames
# keep coming.
xclock -update 1 -geometry 160x160+0+0 &
pids+=($!)

try_it "$DISPLAY"
xwininfo -root -tree | grep -q '"quorvel-receiver"' || fail "the receiver shows no video window"
echo "try it: ok ($(grep '^media frames=' "$work/receiver.log" | tail -1))"
end_try

# The receiver's display goes away after its check, before the video comes.
Xvfb -displayfd 4 -nolisten tcp -screen 0 320x240x24 4>"$work/display" 2>/dev/null &
xvfb=$!
wait_for 100 test -s "$work/display" || fail "no second X server"
stop_receiver_display() { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""; }
before_video=stop_receiver_display
try_it ":$(cat "$work/display")"
wait_for 150 frames_at_least 4 || fail "decoding stopped with the window"
grep -q 'video window' "$work/receiver.log" || fail "the receiver did not say its window failed"
echo "without a window: ok ($(grep '^media frames=' "$work/receiver.log" | tail -1))"
end_try
