#!/bin/sh
# Installs what a group of make targets needs, and only what is missing:
#   x11      build, run and test on X11 (xfce4-settings: a real
#            clipboard manager for the tests; libxtst-dev: the RECORD
#            client that records a run's requests for the rate test;
#            strace: the program's own writes, where the tests see each
#            frame sent on its own; cmark-gfm: GitHub's Markdown, which
#            reads compare's --markdown table in its tests)
#   windows  cross-build boxbench.exe and run it under Wine (32-bit)
#   bench    the benchmark comparison and the pictures (valgrind, ImageMagick,
#            xwd; the window systems it compares: Xorg's dummy driver, sway with
#            Xwayland, weston, GNOME's mutter and KDE's kwin_wayland on a
#            session bus of their own; pixman for the in-memory limit; the 64-bit
#            Windows build, mingw-w64 for x86_64, and 64-bit Wine, which runs
#            it without emulation; gnuplot for its chart)
#   wayland  build the Wayland backend and test it on headless sway and weston
#            (screenshots with grim, keys with wtype, the clipboard with
#            wl-clipboard, Xwayland for X clients under sway); the test
#            helpers' GIO for GNOME's remote desktop and the XML of KDE's
#            fake-input protocol
#   desktops the window managers of the desktop matrix (xfwm4 and kwin with a
#            session bus, fluxbox with its background setter, kwin with its
#            Breeze title bar), and sway with Xwayland; the Wayland
#            desktops: GNOME's mutter, KDE's kwin_wayland, cage
#   browsers Debian's Chromium and Firefox ESR and node, for the native
#            group's test of boxbench report's page (tests/report/)
#   web      build the WebAssembly page with emscripten and test it in
#            Debian's Chromium and Firefox ESR, headless (npm for the tests'
#            browser driver, g++ for their reference image, the DejaVu fonts
#            for the result box's text)
#   deb      build the Debian package (debhelper, its build dependencies
#            of debian/control) and check it (lintian, appstreamcli,
#            desktop-file-validate, man); its test runs the installed
#            program on a private Xvfb with openbox like `make run`
#   pts      PHP for the Phoronix Test Suite beside the checkout
#            (../shared/pts), which the profile's tests run: its XML, zip
#            and, for Phoromatic, SQLite; setpriv runs it as an
#            unprivileged user, ip makes the fleet test's network namespaces
#   docs     the layer diagram in docs/ (Graphviz), for `make diagram` only
#   sanitizers  clang's libFuzzer and sanitizer runtimes, for make
#            test-sanitizers and make fuzz (g++ brings its own AddressSanitizer)
#   qemu     qemu-i386, for kernels that cannot start 32-bit programs
#            (scripts/i386-binaries.sh)
# x11 also brings zlib (the icon's PNG), desktop-file-utils (to check the
# desktop entry) and clang (a backend's table must fail to compile with a
# member left out on clang++ as on g++); windows brings zip and unzip (the zip and its test).
set -eu

packages_for() {
    case "$1" in
        x11) echo cmake make g++ clang pkg-config python3 libx11-dev libx11-xcb-dev libxcb1-dev libxft-dev libxrandr-dev libgtest-dev \
                  xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils fonts-dejavu-core libxtst-dev \
                  xfce4-settings dbus-daemon zlib1g-dev desktop-file-utils strace \
                  nlohmann-json3-dev python3-jsonschema cmark-gfm ;;
        windows) echo g++-mingw-w64-i686-win32 mingw-w64-i686-dev googletest wine wine32:i386 wine32-preloader:i386 wine64 \
                  zip unzip nlohmann-json3-dev python3-jsonschema ;;
        bench) echo valgrind imagemagick x11-apps python3 gnuplot-nox xserver-xorg-core xserver-xorg-video-dummy \
                    sway xwayland weston mutter kwin-wayland dbus-daemon libpixman-1-dev g++-mingw-w64-x86-64-win32 \
                    mingw-w64-x86-64-dev wine64 libxcb1-dev ;;
        wayland) echo libwayland-dev wayland-protocols libxkbcommon-dev libpixman-1-dev libcairo2-dev \
                      sway weston grim wtype wl-clipboard xwayland \
                      libglib2.0-dev plasma-wayland-protocols ;;
        desktops) echo i3-wm awesome xfwm4 metacity fluxbox hsetroot icewm kwin-x11 kwin-style-breeze dbus \
                       sway xwayland mutter kwin-wayland cage clipman ;;
        deb) echo build-essential debhelper dpkg-dev fakeroot cmake pkgconf libx11-dev libx11-xcb-dev libxcb1-dev libxrandr-dev libxft-dev \
                  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev libpixman-1-dev libcairo2-dev \
                  zlib1g-dev nlohmann-json3-dev lintian appstream desktop-file-utils man-db groff-base python3 \
                  xvfb xauth openbox xdotool xclip x11-utils ;;
        pts) echo php-cli php-xml php-zip php-sqlite3 util-linux iproute2 ;;
        docs) echo graphviz ;;
        # npm comes with nodejs where nodejs is NodeSource's build.
        browsers) echo chromium firefox-esr nodejs fonts-dejavu-core
             command -v npm >/dev/null || echo npm ;;
        web) echo emscripten chromium firefox-esr nodejs g++ fonts-dejavu-core python3 nlohmann-json3-dev python3-jsonschema
             command -v npm >/dev/null || echo npm ;;
        sanitizers) echo clang libclang-rt-14-dev ;;
        qemu) echo qemu-user-static ;;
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
within=$(dirname "$0")/within
# Other installs may be running: apt waits for dpkg's lock itself, for at
# most DPkg::Lock::Timeout; every apt run has a limit of its own besides.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive "$within" 1800 "apt-get $1" apt-get -o DPkg::Lock::Timeout=600 "$@"; }

case "$missing" in
    *:i386*)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            as_root dpkg --add-architecture i386
        fi ;;
esac
echo "installing:$missing"
# The package lists are fetched only when a package is not found in them.
# apt-get update does not wait for the lists' lock: it is tried again.
if ! apt_get install -y -qq --no-install-recommends $missing >/dev/null; then
    echo "updating the package lists"
    for try in 1 2 3; do apt_get update -qq && break; [ "$try" = 3 ] && exit 1; sleep 20; done
    apt_get install -y -qq --no-install-recommends $missing >/dev/null
fi
