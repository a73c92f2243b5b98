#!/usr/bin/env bash
# A command line the program cannot use is refused on stderr with exit
# status 2, with no display at all; "--help" and "--version" are answered on
# stdout with status 0 (also among other options).
# Usage: bad_command_line_test.sh <program>
set -euo pipefail
program=$1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
status=0
while IFS='|' read -r arguments expected; do
  set +e
  # shellcheck disable=SC2086
  message=$("$program" $arguments 2>&1 >/dev/null)
  status=$?
  set -e
  [ "$status" -eq 2 ] || { echo "FAIL: '$arguments' exited $status: $message" >&2; exit 1; }
  echo "$message" | grep -qF -- "$expected" || { echo "FAIL: '$arguments' said: $message" >&2; exit 1; }
  echo "$message" | grep -qF "usage: quorvel-sender" || { echo "FAIL: '$arguments' gave no usage" >&2; exit 1; }
done <<'CASES'
--selected-profile nosuch|no encoder profile is named "nosuch"
--frobnicate|unknown option "--frobnicate"
--profiles /nonexistent/profiles.json|cannot use the profiles file
--selected-profile|--selected-profile needs a value
CASES
while IFS='|' read -r arguments expected; do
  set +e
  # shellcheck disable=SC2086
  answer=$("$program" $arguments 2>/dev/null)
  status=$?
  set -e
  [ "$status" -eq 0 ] || { echo "FAIL: '$arguments' exited $status" >&2; exit 1; }
  echo "$answer" | grep -qE -- "$expected" || { echo "FAIL: '$arguments' answered: $answer" >&2; exit 1; }
done <<'CASES'
--help|^usage: quorvel-sender
-h|--selected-profile NAME +use the encoder profile
--version|^Quorvel Sender [0-9]+\.[0-9]+\.[0-9]+$
--frobnicate --version|^Quorvel Sender
CASES
echo "bad command lines: ok"
