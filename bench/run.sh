#!/bin/sh
# Measures what boxbench's number means, on a private Xvfb with openbox:
#
#   boxbench        the program, its rate read from its result box
#   floor           bench/xlib_floor flush: the same boxes, the same per-frame
#                   flush and barriers, nothing else around the requests
#   server's limit  bench/xlib_floor none: no per-frame flush
#   round trip      bench/xlib_floor sync: XSync after every frame
#   boxbench.exe and win32_floor.exe under Wine, when both are built
#
# The cases take turns (A B C D, D C B A, ...) so that a machine that slows
# down or speeds up during the run shifts every case alike; each rate is
# the program's own, timed between its barriers, so process start-up and
# the result box are not in it. Then callgrind counts the client's
# instructions per frame in the frame loop of boxbench and of the floor,
# a figure that repeats where seconds do not.
#
# Writes bench/results.md and copies it into README.md between the
# bench:begin and bench:end markers.
#
# usage: bench/run.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]   (BENCH_ROUNDS=5)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
windows_build=${2:-$root/build-windows}
rounds=${BENCH_ROUNDS:-5}
frames=50001
results=$root/bench/results.md

workdir=$(mktemp -d)
. "$root/scripts/private-display.sh"
run=""; spy=""
cleanup() {
    for pid in $run $spy; do kill "$pid" 2>/dev/null || true; done
    stop_private_display
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits, for at most $2 seconds, for process $1 to end; kills it after that.
finish() {
    for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    run=""
}

# Starts watching the window manager's list of client windows; to be called
# just before a program that shows a result box. Looking for the box by
# polling would put other clients on the server, and on the CPU, while the
# program is timed; the list changes only when a window comes or goes.
watch_clients() {
    rm -f "$workdir/clients"
    mkfifo "$workdir/clients"
    xprop -spy -root _NET_CLIENT_LIST >"$workdir/clients" 2>/dev/null &
    spy=$!
    exec 4<"$workdir/clients"
}

# Reads the rate off the result box of process $1 as a person would: Ctrl+C
# copies the box, the clipboard holds the text; then Enter dismisses it.
# The box is looked for only once the list has shrunk, that is once the
# program's own window has gone with the timed frames; whether the watch
# started before that window came or after does not matter.
rate_from_box() {
    (while kill -0 "$1" 2>/dev/null; do sleep 1; done; kill "$spy" 2>/dev/null) &
    watchdog=$!
    box=""; previous=""; shrunk=""
    while [ -z "$box" ] && IFS= read -r line <&4; do
        count=$(echo "$line" | tr ',' '\n' | grep -c 0x || true)
        [ -n "$previous" ] && [ "$count" -lt "$previous" ] && shrunk=yes
        previous=$count
        [ -n "$shrunk" ] && box=$(xdotool search --name '^Benchgmark-Ergebnis$' 2>/dev/null | head -n1 || true)
    done
    text=""
    if [ -n "$box" ]; then
        xdotool windowactivate --sync "$box" 2>/dev/null || true
        for _ in $(seq 30); do
            xdotool key --window "$box" ctrl+c 2>/dev/null || true
            sleep 0.1
            text=$(xclip -o -selection clipboard 2>/dev/null | grep 'avg-FPS' || true)
            [ -n "$text" ] && break
        done
        xdotool key --window "$box" Return 2>/dev/null || true
    fi
    finish "$1" 30
    kill "$spy" "$watchdog" 2>/dev/null || true
    wait "$spy" "$watchdog" 2>/dev/null || true
    exec 4<&-
    echo "$text" | sed -n 's/.*avg-FPS = *\([0-9.]*\) FPS.*/\1/p'
}

# The last number a program printed on its standard output.
rate_from_output() {
    grep -Eo '[0-9]+(\.[0-9]+)?' "$1" | tail -n1 || true
}

# A Wine program gets a few minutes, so that one that hangs costs a row,
# not the whole run.
in_wine() { WINEPREFIX=$wineprefix WINEDEBUG=-all timeout 300 "$@"; }

# One run of case $1; its rate, if it gave one, is added to rates/$1.
measure() {
    out=$workdir/out
    : >"$out"
    case "$1" in
        boxbench)
            watch_clients
            "$build/boxbench" 2>>"$workdir/errors" &
            run=$!; rate_from_box "$run" >"$out" ;;
        floor | limit | sync)
            mode=flush; [ "$1" = limit ] && mode=none; [ "$1" = sync ] && mode=sync
            "$build/bench/xlib_floor" "$mode" >"$out" 2>>"$workdir/errors" || true ;;
        wine_boxbench)
            watch_clients
            in_wine wine "$windows_build/boxbench.exe" >/dev/null 2>>"$workdir/errors" &
            run=$!; rate_from_box "$run" >"$out" ;;
        wine_floor)
            in_wine wine "$windows_build/win32_floor.exe" >"$workdir/stdout" 2>>"$workdir/errors" || true
            rate_from_output "$workdir/stdout" >"$out" ;;
    esac
    rate=$(head -n1 "$out")
    [ -n "$rate" ] && echo "$round $rate" >>"$workdir/rates/$1"
    printf ' %s %s' "$1" "${rate:-(none)}" >&2
}

# Callgrind's instruction count inside function pattern $1 of command $2...,
# divided by the frames; boxes the command shows are dismissed.
instructions_per_frame() {
    pattern=$1; shift
    [ "$(basename "$1")" = boxbench ] && watch_clients
    valgrind --tool=callgrind --toggle-collect="$pattern" --callgrind-out-file="$workdir/callgrind.out" \
        "$@" >/dev/null 2>"$workdir/callgrind.log" &
    run=$!
    if [ "$(basename "$1")" = boxbench ]; then rate_from_box "$run" >/dev/null; else finish "$run" 600; fi
    awk -v frames=$frames '/^(summary|totals):/ { n = $2 } END { if (n) printf "%.0f\n", n / frames }' \
        "$workdir/callgrind.out" 2>/dev/null || true
}

# Median, min and max of the last column of file $1, written with printf
# format $2: "median min max count".
summary() {
    awk '{ print $NF }' "$1" | sort -g | awk -v f="${2:-%.1f}" '{ v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf f " " f " " f " %d\n", m, v[1], v[NR], NR }'
}

# --- What can run here -------------------------------------------------------
cases="boxbench floor limit sync"
wineprefix=${WINEPREFIX:-$windows_build/wineprefix}
wine_note=""
wine_starts=yes
if ! wine_version=$(WINEDEBUG=-all wine --version 2>&1); then
    wine_starts=no
    wine_version="does not start here: $(echo "$wine_version" | head -n1 | sed 's|^.*: ||')"
elif grep -qs 'interpreter .*qemu-i386' $(grep -ls '^enabled' /proc/sys/fs/binfmt_misc/* 2>/dev/null) /dev/null; then
    # Rates taken through an instruction-set emulator would measure the
    # emulator, and one run would take many minutes.
    wine_starts=emulated
    wine_version="$wine_version, run through qemu-i386 emulation"
fi
if [ ! -f "$windows_build/boxbench.exe" ] || [ ! -f "$windows_build/win32_floor.exe" ]; then
    wine_note="boxbench.exe and win32_floor.exe are not both built in $(basename "$windows_build")/ (\`make windows\` builds them)"
elif [ "$wine_starts" = no ]; then
    wine_note="Wine $wine_version"
elif [ "$wine_starts" = emulated ]; then
    wine_note="this machine runs 32-bit programs, Wine's loader among them, only through qemu-i386 emulation"
else
    cases="$cases wine_boxbench wine_floor"
fi

start_private_display
if [ -z "$wine_note" ] && [ ! -f "$wineprefix/system.reg" ]; then
    echo "creating the Wine prefix $wineprefix" >&2
    in_wine wineboot --init >/dev/null 2>&1 || true
fi

# --- Rates, the cases taking turns -------------------------------------------
mkdir -p "$workdir/rates"
# Every other round runs backwards (A B C D, D C B A, ...), so that no case
# always follows the same one or always runs first after a pause.
backwards=""
for c in $cases; do backwards="$c $backwards"; done
for round in $(seq "$rounds"); do
    printf 'round %s:' "$round" >&2
    order=$cases; [ $((round % 2)) = 0 ] && order=$backwards
    for c in $order; do measure "$c"; done
    echo >&2
done

# --- Instructions per frame --------------------------------------------------
echo "callgrind: boxbench and the floor" >&2
ipf_boxbench=$(instructions_per_frame 'run_frames*' "$build/boxbench")
ipf_floor=$(instructions_per_frame 'draw_frames*' "$build/bench/xlib_floor" flush)
stop_private_display

# --- The table -----------------------------------------------------------------
median_of() { [ -s "$workdir/rates/$1" ] && summary "$workdir/rates/$1" | cut -d' ' -f1 || echo ""; }
row() {  # case, label, what it does, the median it is compared with, instructions
    if [ -s "$workdir/rates/$1" ]; then
        set -- "$@" $(summary "$workdir/rates/$1")
        ratio=$(awk -v a="$6" -v b="$4" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "–" }')
        runs=""; [ "$9" -lt "$rounds" ] && runs=" ($9 of $rounds runs)"
        printf '| %s | %s | %s%s | %s – %s | %s | %s |\n' "$2" "$3" "$6" "$runs" "$7" "$8" "$ratio" "${5:-–}"
    else
        printf '| %s | %s | no rate | – | – | – |\n' "$2" "$3"
    fi
}

# boxbench's rate over the floor's, round by round: the pairs ran seconds
# apart, so this ratio carries less of the machine's drift than the medians.
awk 'NR == FNR { box[$1] = $2; next } ($1 in box) && $2 > 0 { print box[$1] / $2 }' \
    "$workdir/rates/boxbench" "$workdir/rates/floor" >"$workdir/paired" 2>/dev/null || true

floor=$(median_of floor)
wine_floor=$(median_of wine_floor)
cpu=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n1)
xvfb=$(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo unknown)
{
    echo "Measured by \`make bench\` on $(date -u '+%Y-%m-%d %H:%M UTC'), at commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)."
    echo "Rates are medians of $rounds runs per case, the cases taking turns; the"
    echo "ratio is to the floor of the same window system."
    echo
    echo "| case | per frame | rate, median (FPS) | min – max (FPS) | ratio to floor | instructions per frame |"
    echo "|---|---|---:|---:|---:|---:|"
    row boxbench "boxbench (X11)" "event check, box, XFlush" "$floor" "$ipf_boxbench"
    row floor "floor" "the same in bare Xlib" "$floor" "$ipf_floor"
    row limit "server's limit" "the floor without the XFlush" "$floor" ""
    row sync "round trip" "the floor with XSync for XFlush" "$floor" ""
    if [ -z "$wine_note" ]; then
        row wine_boxbench "boxbench.exe (Wine)" "PeekMessage, GDI box, ReleaseDC" "$wine_floor"
        row wine_floor "Win32 floor (Wine)" "the same in bare Win32" "$wine_floor"
    fi
    echo
    if [ -s "$workdir/paired" ]; then
        echo "boxbench / floor, paired round by round: $(summary "$workdir/paired" %.3f |
            awk '{ printf "median %s, min %s, max %s", $1, $2, $3 }')."
    fi
    [ -n "$wine_note" ] && echo "Wine rows left out: $wine_note."
    echo
    echo "Machine: $cpu, $(nproc) cores; Linux $(uname -r); Xvfb $xvfb (1280 × 1024 × 24, openbox);"
    echo "Wine: $wine_version; $(valgrind --version)."
} >"$results"

cat "$results"
if grep -q '<!-- bench:begin -->' "$root/README.md" && grep -q '<!-- bench:end -->' "$root/README.md"; then
    awk -v table="$results" '
        /<!-- bench:end -->/ { skip = 0 }
        !skip { print }
        /<!-- bench:begin -->/ { while ((getline line < table) > 0) print line; skip = 1 }' \
        "$root/README.md" >"$workdir/README.md"
    cat "$workdir/README.md" >"$root/README.md"
    echo "README.md updated" >&2
fi
