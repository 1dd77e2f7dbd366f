#!/bin/sh
# 32-bit Wine needs the kernel to start 32-bit x86 programs. Some virtual
# machines cannot (their kernels answer "Exec format error"); there the
# i386 programs are handed to qemu's user-mode emulator through binfmt_misc.
# Does nothing where 32-bit programs already start.
set -eu
within=$(dirname "$0")/within
probe=/lib/ld-linux.so.2
starts() { "$within" 60 "starting a 32-bit program" "$probe" --version >/dev/null 2>&1; }
[ -x "$probe" ] || { echo "$0: $probe missing: install the i386 C library first" >&2; exit 1; }
starts && exit 0

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
if ! command -v qemu-i386-static >/dev/null; then
    "$(dirname "$0")/install-deps.sh" qemu
fi
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || as_root mount -t binfmt_misc binfmt_misc "$binfmt"
if [ ! -e "$binfmt/qemu-i386" ]; then
    # ELF, 32-bit, little-endian, executable or shared object, machine i386.
    # F: qemu is opened now, so it is found inside any later mount namespace.
    magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    printf '%s' ":qemu-i386:M::$magic:$mask:$(command -v qemu-i386-static):F" | as_root tee "$binfmt/register" >/dev/null
fi
starts || { echo "$0: 32-bit programs still do not start" >&2; exit 1; }
