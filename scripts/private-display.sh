# Sourced by scripts that need a screen of their own: starts a private Xvfb
# on a free display number with openbox managing it, exports DISPLAY, and
# stops both on exit. The caller sets $workdir (a scratch directory) first
# and calls stop_private_display from its own exit trap.
private_server=""
private_wm=""

start_private_display() {
    # -displayfd picks a free display number and reports it once listening.
    exec 3>"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    private_server=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
    DISPLAY=":$(head -n1 "$workdir/display")"
    export DISPLAY
    # boxbench would take a compositor the caller runs under over this X
    # server.
    unset WAYLAND_DISPLAY
    openbox --sm-disable >/dev/null 2>&1 &
    private_wm=$!
    # openbox drops map requests until it has started managing: wait for that.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    sleep 1
}

stop_private_display() {
    for pid in $private_wm $private_server; do kill "$pid" 2>/dev/null || true; done
    for pid in $private_wm $private_server; do wait "$pid" 2>/dev/null || true; done
    private_wm=""
    private_server=""
}
