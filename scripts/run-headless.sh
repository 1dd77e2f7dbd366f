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
run=""; spy=""
cleanup() {
    for pid in $run $spy; do kill "$pid" 2>/dev/null || true; done
    stop_private_display
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM
start_private_display

# The box is found by watching openbox's client list rather than by polling:
# the list changes only when a window comes or goes, so no other client
# talks to the server while the frames are timed. Its first line is the list
# as it was, the next ones come with the run's window and its closing; the
# box can only be there after that.
mkfifo "$workdir/clients"
xprop -spy -root _NET_CLIENT_LIST >"$workdir/clients" 2>/dev/null &
spy=$!
exec 4<"$workdir/clients"
"$binary" 2>"$workdir/stderr" &
run=$!
# Should the run end without a box, the watch ends with it.
(while kill -0 "$run" 2>/dev/null; do sleep 1; done; kill "$spy" 2>/dev/null) &
box=""; changes=0
while [ -z "$box" ] && IFS= read -r _ <&4; do
    changes=$((changes + 1))
    [ "$changes" -ge 3 ] && box=$(xdotool search --name '^Benchgmark-Ergebnis$' | head -n1)
done
kill "$spy" 2>/dev/null || true
exec 4<&-
result=""
if [ -n "$box" ]; then
    xdotool key --window "$box" ctrl+c
    sleep 0.3
    result=$(xclip -o -selection clipboard | grep 'avg-FPS' || true)
    xdotool key --window "$box" Return
fi
status=0
wait "$run" || status=$?
run=""
cat "$workdir/stderr" >&2
echo "${result:-no result read from the box}"
exit "$status"
