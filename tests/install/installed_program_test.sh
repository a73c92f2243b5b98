#!/usr/bin/env bash
# Installs the built tree to a temporary prefix and checks what a desktop
# needs: the program, a valid desktop entry that claims "quorvel:" links and
# names the icon, the icon at each hicolor size; then starts the installed
# program on a private X server and checks that its window carries the icon.
# Usage: installed_program_test.sh <build dir>
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${app_pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

[ -x "$prefix/bin/quorvel-sender" ] || fail "no program at bin/quorvel-sender"
entry=$prefix/share/applications/quorvel-sender.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx "Exec=$prefix/bin/quorvel-sender %u" "$entry" || fail "Exec does not name the installed program: $(grep ^Exec "$entry")"
grep -qx "Icon=quorvel-sender" "$entry" || fail "no Icon=quorvel-sender"
grep -q "^MimeType=.*x-scheme-handler/quorvel;" "$entry" || fail "the entry does not claim quorvel: links"
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvel-sender.png
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  file "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a ${size}x${size} PNG"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/quorvel-sender.svg" ] || fail "no scalable icon"

# The installed program, away from this user's settings, on its own display.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
mkdir -p "$HOME"
QT_QPA_PLATFORM=xcb "$prefix/bin/quorvel-sender" >"$work/app.log" 2>&1 &
app_pid=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --all --pid "$app_pid" --name "^Quorvel Sender$" 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; fail "the installed program ended early"; }
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/app.log"; fail "no window within 30 s"; }

# The icon may be set just after the window is named.
for _ in $(seq 1 100); do
  icon=$(xprop -id "$window" _NET_WM_ICON 2>&1 | head -c 200 || true)
  echo "$icon" | grep -q "Icon (16 x 16)" && break
  sleep 0.1
done
echo "$icon" | grep -q "Icon (16 x 16)" || { cat "$work/app.log"; fail "the window has no 16x16 icon: $icon"; }
[ -d "$XDG_CONFIG_HOME/quorvel-sender" ] || fail "the settings folder is not ~/.config/quorvel-sender: $(ls "$XDG_CONFIG_HOME")"
echo "installed program: ok"
