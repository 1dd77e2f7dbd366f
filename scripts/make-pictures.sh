#!/bin/sh
# Remakes the README's pictures on a private Xvfb with openbox:
#   docs/window.png      the window "Vindarel" as the 50,001 frames leave it
#                        (tests' frame_probe runs the same frames and keeps it
#                        open, where boxbench would close it at once)
#   docs/result-box.png  the result box, with the window manager's frame
#   docs/result-box-192dpi.png  the same at 192 dpi (Xft.dpi: 192)
# usage: scripts/make-pictures.sh [BUILD_DIR]   (built with the tests)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -x "$build/frame_probe" ] || { echo "no $build/frame_probe: build with the tests" >&2; exit 1; }

within=$root/scripts/within
workdir=$(mktemp -d)
. "$root/scripts/private-display.sh"
run=""
cleanup() {
    [ -n "$run" ] && kill "$run" 2>/dev/null || true
    stop_private_display
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The first window named $1 that appears while process $2 runs (each
# process runs with a limit, so this wait has one too).
window_named() {
    id=""
    while [ -z "$id" ] && kill -0 "$2" 2>/dev/null; do
        id=$(x_tool xdotool search --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] || sleep 0.1
    done
    echo "$id"
}

# A window's picture as PNG; with $3 = framed, cut from the screen with the
# window manager's frame (_NET_FRAME_EXTENTS: left, right, top, bottom).
snapshot() {
    if [ "${3:-}" = framed ]; then
        set -- "$@" $(x_tool xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
            /Width/ { w = $2 } /Height/ { h = $2 } END { print x + 0, y + 0, w + 0, h + 0 }') \
            $(x_tool xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,/ /g')
        geometry=$(($6 + $8 + $9))x$(($7 + ${10} + ${11}))+$(($4 - $8))+$(($5 - ${10}))
        x_tool xwd -silent -root >"$workdir/shot.xwd"
        timeout 120 convert "xwd:$workdir/shot.xwd" -crop "$geometry" +repage -strip "$2"
    else
        x_tool xwd -silent -id "$1" >"$workdir/shot.xwd"
        timeout 120 convert "xwd:$workdir/shot.xwd" -strip "$2"
    fi
    echo "wrote ${2#"$root"/}"
}

start_private_display

"$within" 600 frame_probe "$build/frame_probe" >"$workdir/probe" &
run=$!
window=$(window_named '^Vindarel$' "$run")
until grep -q drawn "$workdir/probe"; do
    kill -0 "$run" 2>/dev/null || { echo "frame_probe ended early" >&2; exit 1; }
    sleep 0.2
done
snapshot "$window" "$root/docs/window.png"
kill "$run"; wait "$run" 2>/dev/null || true; run=""

# The result box, framed, into $1.
box_picture() {
    "$within" 600 boxbench "$build/boxbench" &
    run=$!
    box=$(window_named '^Benchgmark-Ergebnis$' "$run")
    [ -n "$box" ] || { echo "boxbench showed no result box" >&2; exit 1; }
    x_tool xdotool windowactivate --sync "$box" 2>/dev/null || true
    sleep 0.5  # let the focused button be painted
    snapshot "$box" "$1" framed
    x_tool xdotool key --window "$box" Return
    wait "$run" || true; run=""
}

box_picture "$root/docs/result-box.png"
# A HiDPI desktop says its density in the resource database.
echo 'Xft.dpi: 192' | x_tool xrdb -nocpp -merge
box_picture "$root/docs/result-box-192dpi.png"
