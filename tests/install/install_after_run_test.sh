#!/usr/bin/env bash
# `cmake --install` after a build of the program alone, as ./scripts/run
# builds it: with the icons the full build draws gone, building the program
# target draws them again and the install puts every file in place.
# Usage: install_after_run_test.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$build/packaging/linux/icons"
cmake --build "$build" --target quorvel-sender >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build"; }
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
  || { cat "$work/install.log"; fail "cmake --install after a program-only build"; }
[ -x "$work/prefix/bin/quorvel-sender" ] || fail "no program"
[ -f "$work/prefix/share/applications/quorvel-sender.desktop" ] || fail "no desktop entry"
for size in 16 256; do
  [ -f "$work/prefix/share/icons/hicolor/${size}x${size}/apps/quorvel-sender.png" ] || fail "no ${size}x${size} icon"
done
echo "install after a program-only build: ok"
