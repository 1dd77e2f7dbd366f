#!/bin/sh
# Runs boxbench where a person can see it: on $DISPLAY when one answers;
# otherwise on a private Xvfb with openbox, where the result box is read the
# way a user would read it (Ctrl+C, then the clipboard), dismissed with
# Enter, and its result line printed here.
set -eu
binary=${1:-build/boxbench}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec "$binary"
fi

workdir=$(mktemp -d)
. "$(dirname "$0")/private-display.sh"
run=""
cleanup() {
    [ -n "$run" ] && kill "$run" 2>/dev/null || true
    stop_private_display
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM
start_private_display

"$binary" 2>"$workdir/stderr" &
run=$!
box=$(timeout 300 xdotool search --sync --name '^Benchgmark-Ergebnis$' | head -n1)
xdotool key --window "$box" ctrl+c
sleep 0.3
result=$(xclip -o -selection clipboard | grep 'avg-FPS' || true)
xdotool key --window "$box" Return
status=0
wait "$run" || status=$?
run=""
cat "$workdir/stderr" >&2
echo "${result:-no result read from the box}"
exit "$status"
