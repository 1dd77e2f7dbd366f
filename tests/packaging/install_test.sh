#!/bin/sh
# What a Linux user gets besides the program. The icon is what make_icon
# makes of the run's first boxes today (packaging/boxbench.ico and .png are
# its output: `make icon` remakes them), and `cmake --install` gives a
# desktop entry that desktop-file-validate accepts, whose Icon names the
# installed 256 x 256 picture, the one boxbench.exe carries; beside it the
# AppStream metadata under the entry's name and the manual page with the
# version of project(). (tests/packaging/deb.py checks the Debian package.)
# usage: install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
within=$source/scripts/within
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*" >&2; exit 1; }

"$within" 60 make_icon "$build/make_icon" "$work"
for file in boxbench.ico boxbench.png; do
    cmp "$work/$file" "$source/packaging/$file" || fail "packaging/$file is not what make_icon makes now (make icon)"
done

"$within" 120 "cmake --install" cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -x "$work/prefix/bin/boxbench" ] || fail "boxbench was not installed"
id=io.github.boxbench.boxbench
entry=$work/prefix/share/applications/$id.desktop
"$within" 60 desktop-file-validate desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
picture=$work/prefix/share/icons/hicolor/256x256/apps/$icon.png
[ -f "$picture" ] || fail "the entry's Icon=$icon: no $picture"
cmp "$picture" "$source/packaging/boxbench.png" || fail "$picture is not packaging/boxbench.png"
# The PNG's own header: 256 wide and 256 high, as its folder says.
size=$(od -An -tx1 -j16 -N8 "$picture" | tr -d ' \n')
[ "$size" = 0000010000000100 ] || fail "$picture is not 256 x 256 (IHDR $size)"
[ -f "$work/prefix/share/metainfo/$id.metainfo.xml" ] || fail "no AppStream metadata share/metainfo/$id.metainfo.xml"
page=$work/prefix/share/man/man1/boxbench.1
[ -f "$page" ] || fail "no manual page $page"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "^\.TH BOXBENCH 1 [^ ]* \"boxbench $version\"" "$page" || fail "$page does not name version $version"
echo "the icon, the desktop entry, the metadata and the manual page are in place"
