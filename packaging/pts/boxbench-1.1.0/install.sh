#!/bin/sh
# Installs the boxbench test. The Phoronix Test Suite runs this in the
# test's install folder, with HOME set to it, and reads the outcome from
# ~/install-exit-status. The program is built here from the source that
# BOXBENCH_SOURCE names, when it names one; else it is the boxbench on
# PATH; else it is built from the source tree this profile sits in
# (packaging/pts/boxbench-VERSION, where it is run from the checkout).
# A build needs what `scripts/install-deps.sh x11` installs on Debian.
# The wrapper written at the end is what PTS runs for each trial.
set -u
here=$(dirname "$(readlink -f "$0")")
fail() { echo "boxbench install: $*" >&2; echo 1 > ~/install-exit-status; exit 1; }

if [ -z "${BOXBENCH_SOURCE:-}" ] && program=$(command -v boxbench); then
    echo "boxbench install: using $program: $("$program" --version | head -n1)"
else
    source=${BOXBENCH_SOURCE:-$here/../../..}
    if ! grep -qs '^project(boxbench ' "$source/CMakeLists.txt"; then
        [ -n "${BOXBENCH_SOURCE:-}" ] && fail "BOXBENCH_SOURCE=$source: no boxbench source there"
        fail "no boxbench on PATH, and this profile is in no boxbench source tree: set BOXBENCH_SOURCE to one"
    fi
    echo "boxbench install: building from $(readlink -f "$source")"
    timeout -k 10 1800 cmake -S "$source" -B ~/build -DCMAKE_BUILD_TYPE=Release -DBOXBENCH_TESTS=OFF ||
        fail "cmake could not configure the build (see above)"
    timeout -k 10 1800 cmake --build ~/build -j "${NUM_CPU_CORES:-2}" --target boxbench ||
        fail "the build failed (see above)"
    program=$HOME/build/boxbench
fi

# One trial: boxbench --print, its output in PTS's log, its exit status
# passed on. PTS keeps a trial whose status it is not told, and 3 ("the
# rate above is not a measurement") would go in as a sample. The run
# bounds its own waits; the limit is for a window system that hangs it.
cat > ~/boxbench <<WRAPPER
#!/bin/sh
timeout -k 10 3600 "$program" --print "\$@" > "\$LOG_FILE" 2>&1
status=\$?
[ \$status = 124 ] && echo "boxbench: still running after the limit of 3600 s, stopped" >> "\$LOG_FILE"
echo \$status > ~/test-exit-status
WRAPPER
chmod +x ~/boxbench
# The result's AppVersion is the workload's; which program measured it is
# the footnote PTS keeps with each result.
[ -n "${INSTALL_FOOTNOTE:-}" ] && "$program" --version | head -n1 > "$INSTALL_FOOTNOTE"
echo 0 > ~/install-exit-status
