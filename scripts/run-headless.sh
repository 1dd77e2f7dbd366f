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
server=""; wm=""; run=""
cleanup() {
    for pid in $run $wm $server; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$workdir"
}
trap cleanup EXIT INT TERM

# -displayfd picks a free display number and reports it once listening.
exec 3>"$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$workdir/display")"
export DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
# openbox drops map requests until it has started managing: wait for that.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
sleep 1

"$binary" 2>"$workdir/stderr" &
run=$!
box=$(timeout 300 xdotool search --sync --name '^Benchgmark-Ergebnis$' | head -n1)
xdotool windowactivate --sync "$box" 2>/dev/null || true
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
