#!/bin/sh
# Installs what a group of make targets needs, and only what is missing:
#   x11      build, run and test the X11 program
#   windows  cross-build boxbench.exe and run it under Wine (32-bit)
#   bench    the benchmark comparison and the pictures (valgrind, ImageMagick,
#            xwd; the window systems it compares: Xorg's dummy driver, sway with
#            Xwayland, weston; gnuplot for its chart)
set -eu

packages_for() {
    case "$1" in
        x11) echo cmake make g++ pkg-config libx11-dev libxft-dev libxrandr-dev libgtest-dev \
                  xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils fonts-dejavu-core ;;
        windows) echo g++-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386 wine32-preloader:i386 wine64 ;;
        bench) echo valgrind imagemagick x11-apps python3 gnuplot-nox xserver-xorg-core xserver-xorg-video-dummy \
                    sway xwayland weston ;;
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
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing >/dev/null
