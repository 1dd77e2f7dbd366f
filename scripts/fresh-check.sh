#!/bin/sh
# What a new user (and CI) meets: clones the committed HEAD into a temporary
# folder and runs `make test` there twice, cold (no build, no Wine prefix)
# and warm (everything built, the prefix made), printing the time of each
# phase and of the whole. Packages already installed are not installed
# again, so on a machine that has them the dependency phases take seconds.
# Each `make test` has a limit of 90 minutes, CI's own.
# usage: scripts/fresh-check.sh        (FRESH_CHECK_KEEP=1 keeps the clone)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
within=$root/scripts/within
commit=$(git -C "$root" rev-parse HEAD)
workdir=$(mktemp -d)
clone=$workdir/boxbench
cleanup() {
    # The clone's Wine processes end with it.
    [ -d "$clone" ] && make -C "$clone" --no-print-directory clean >/dev/null 2>&1 || true
    [ -n "${FRESH_CHECK_KEEP:-}" ] && { echo "kept $workdir"; return; }
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

git clone -q --no-checkout "$root" "$clone"
git -C "$clone" checkout -q --detach "$commit"
echo "fresh clone of $(git -C "$clone" rev-parse --short HEAD) in $clone; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

overall=0
for run in cold warm; do
    start=$(date +%s)
    status=0
    (cd "$clone" && "$within" 5400 "make test ($run)" make test) >"$workdir/$run.log" 2>&1 || status=$?
    seconds=$(($(date +%s) - start))
    echo "$run make test:"
    grep -E '^phase |^(native|Windows|web|packaging) tests: ' "$workdir/$run.log" | sed 's/^/  /'
    echo "  total: $((seconds / 60)) min $((seconds % 60)) s, exit $status (load now $(cut -d' ' -f1-3 /proc/loadavg))"
    if [ "$status" != 0 ]; then
        echo "  the last lines of its output:"
        tail -n 40 "$workdir/$run.log" | sed 's/^/    /'
        overall=1
    fi
done
exit "$overall"
