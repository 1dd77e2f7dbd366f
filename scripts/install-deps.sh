#!/bin/sh
# Installs what a group of make targets needs, and only what is missing:
#   x11      build, run and test the X11 program (xfce4-settings: a real
#            clipboard manager for the tests)
#   windows  cross-build boxbench.exe and run it under Wine (32-bit)
#   bench    the benchmark comparison and the pictures (valgrind, ImageMagick,
#            xwd)
#   wayland  build the Wayland backend and test it on headless sway and weston
#            (screenshots with grim, keys with wtype, the clipboard with
#            wl-clipboard, Xwayland for X clients under sway)
#   desktops the window managers of the desktop matrix (xfwm4 with a session
#            bus for its settings, fluxbox with its background setter), and
#            sway with Xwayland
set -eu

packages_for() {
    case "$1" in
        x11) echo cmake make g++ pkg-config libx11-dev libxft-dev libxrandr-dev libgtest-dev \
                  xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils fonts-dejavu-core \
                  xfce4-settings dbus-daemon ;;
        windows) echo g++-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386 wine32-preloader:i386 wine64 ;;
        bench) echo valgrind imagemagick x11-apps ;;
        wayland) echo libwayland-dev wayland-protocols libxkbcommon-dev libpixman-1-dev libcairo2-dev \
                      sway weston grim wtype wl-clipboard xwayland ;;
        desktops) echo i3-wm awesome xfwm4 metacity fluxbox hsetroot icewm dbus sway xwayland ;;
        *) echo "unknown group: $1" >&2; exit 2 ;;
    esac
}

missing=""
for group in "$@"; do
    for package in $(packages_for "$group"); do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        case "$status" in
            *"install ok installed"*) ;;
            *) missing="$missing $package" ;;
        esac
    done
done
[ -z "$missing" ] && exit 0

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

case "$missing" in
    *:i386*)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            as_root dpkg --add-architecture i386
        fi ;;
esac
echo "installing:$missing"
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing >/dev/null
