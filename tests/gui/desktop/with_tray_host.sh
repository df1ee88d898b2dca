#!/bin/sh
# Runs a command on a private X display with a window manager and a notification area
# (Xvfb, openbox, trayer), as a desktop session would offer them. Exit 77 (skipped) when
# one of them is missing.
for tool in Xvfb openbox trayer; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed"; exit 77; }
done
dir=$(mktemp -d)
trap 'kill $trayer $wm $x 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
x=$!
for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "Xvfb did not start"; exit 77; }
export DISPLAY=":$(cat "$dir/display")"
export HOME="$dir" XDG_CONFIG_HOME="$dir/config"
openbox >/dev/null 2>&1 &
wm=$!
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
trayer=$!
sleep 1
QT_QPA_PLATFORM=xcb "$@"
