# Sourced by scripts that need a screen of their own: starts a private Xvfb
# on a free display number with openbox managing it, exports DISPLAY, and
# stops both on exit. The caller sets $workdir (a scratch directory) first
# and calls stop_private_display from its own exit trap. Every wait is
# bounded; start_private_display says what did not come and returns 1.
private_server=""
private_wm=""

# An X client call with a limit, should the server stop answering.
x_tool() { timeout -k 5 20 "$@"; }

# Asks "$@" every 0.1 s until it holds; false once $1 seconds have passed.
poll_for() {
    poll_end=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$poll_end" ] || return 1
        sleep 0.1
    done
}

display_reported() { [ -s "$workdir/display" ]; }

# openbox announces itself before it handles map requests, and drops those
# that come too early: a probe window of our own, mapped again now and then
# until openbox manages it (gives it a WM_STATE), shows it has started.
probe_asks=0
probe_managed() {
    probe_id=$(x_tool xdotool search --name '^boxbench-probe$' 2>/dev/null | head -n1 || true)
    [ -n "$probe_id" ] || return 1
    x_tool xprop -id "$probe_id" WM_STATE 2>/dev/null | grep -q 'window state: Normal' && return 0
    probe_asks=$((probe_asks + 1))
    [ $((probe_asks % 10)) = 0 ] && { x_tool xdotool windowmap "$probe_id" 2>/dev/null || true; }
    return 1
}

# Gone from openbox's client list too, so that a caller watching the list
# sees only its own windows come and go.
probe_gone() { ! x_tool xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qw "$(printf '0x%x' "$probe_id")"; }

start_private_display() {
    # -displayfd picks a free display number and reports it once listening.
    exec 3>"$workdir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    private_server=$!
    exec 3>&-
    poll_for 20 display_reported || { echo "private display: Xvfb did not start within 20 s" >&2; return 1; }
    DISPLAY=":$(head -n1 "$workdir/display")"
    export DISPLAY
    # boxbench would take a compositor the caller runs under over this X
    # server.
    unset WAYLAND_DISPLAY
    openbox --sm-disable >/dev/null 2>&1 &
    private_wm=$!
    xmessage -name boxbench-probe -title boxbench-probe probe >/dev/null 2>&1 &
    probe=$!
    managed=yes
    poll_for 20 probe_managed || managed=""
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    [ -n "$managed" ] || { echo "private display: openbox did not manage a window within 20 s" >&2; return 1; }
    poll_for 10 probe_gone || { echo "private display: openbox kept the closed probe window for 10 s" >&2; return 1; }
}

stop_private_display() {
    for pid in $private_wm $private_server; do kill "$pid" 2>/dev/null || true; done
    for pid in $private_wm $private_server; do wait "$pid" 2>/dev/null || true; done
    private_wm=""
    private_server=""
}
