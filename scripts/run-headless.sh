#!/bin/sh
# Runs boxbench where a person can see it: on $DISPLAY when one answers;
# otherwise on a private Xvfb with openbox, where the result box is read the
# way a user would read it (Ctrl+C, then the clipboard), dismissed with
# Enter, and its result line printed here. The run has a limit of
# RUN_LIMIT seconds (600 unless set).
set -eu
binary=${1:-build/boxbench}
limit=${RUN_LIMIT:-600}
case "$limit" in '' | *[!0-9]*) echo "$0: RUN_LIMIT is not a number of seconds" >&2; exit 2 ;; esac
within=$(dirname "$0")/within

if [ -n "${DISPLAY:-}" ] && timeout -k 5 20 xdpyinfo >/dev/null 2>&1; then
    exec "$within" "$limit" "boxbench" "$binary"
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
# Should the run end without a box (or be stopped at its limit), the watch
# ends with it: the run's own shell ends it, since an ended run stays a
# process (unreaped) that another one could not tell from a running one.
(status=0; "$within" "$limit" "boxbench" "$binary" 2>"$workdir/stderr" || status=$?
 kill "$spy" 2>/dev/null || true; exit "$status") &
run=$!
run_ended() { ! kill -0 "$run" 2>/dev/null; }
box=""; changes=0
while [ -z "$box" ] && IFS= read -r _ <&4; do
    changes=$((changes + 1))
    [ "$changes" -ge 3 ] && box=$(x_tool xdotool search --name '^Benchgmark-Ergebnis$' 2>/dev/null | head -n1 || true)
done
kill "$spy" 2>/dev/null || true
exec 4<&-
result=""
if [ -n "$box" ]; then
    # The box may take the keys a moment after it shows: Ctrl+C again
    # until the clipboard holds its text, for at most 30 tries.
    for _ in $(seq 30); do
        x_tool xdotool key --window "$box" ctrl+c 2>/dev/null || true
        sleep 0.1
        result=$(x_tool xclip -o -selection clipboard 2>/dev/null | grep 'avg-FPS' || true)
        [ -n "$result" ] && break
    done
    # Enter, again should the first press come before the box takes keys.
    for _ in $(seq 30); do
        x_tool xdotool key --window "$box" Return 2>/dev/null || true
        poll_for 2 run_ended && break
    done
fi
status=0
wait "$run" || status=$?
run=""
cat "$workdir/stderr" >&2
echo "${result:-no result read from the box}"
exit "$status"
