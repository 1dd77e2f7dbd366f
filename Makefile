# Quick start on a fresh Debian machine:
#   make deps   install what the build needs (make build itself installs nothing)
#   make run    build and run the benchmark (on a private Xvfb without $DISPLAY)
#   make test   build and run every test: the native group, the Windows
#               build's under Wine, the web build's in headless browsers,
#               then the Debian package's (make test-deb alone)
#   make test-sanitizers  the native group again under AddressSanitizer and
#               UBSan, then the fuzz harnesses' corpus and a minute of each (CI's second step)
#   make fuzz   the fuzz harnesses for FUZZ_SECONDS each (600), side by side
#   make windows  cross-build the 32-bit Windows program, build-windows/boxbench.exe
#   make windows-dist  the zip to hand around, build-windows/boxbench-VERSION-win32.zip
#   make deb    the Debian package, build-deb/boxbench_VERSION-1_ARCH.deb (debian/)
#   make icon   remake packaging/boxbench.ico and .png from the run's first boxes
#   make bench  measure boxbench beside a bare client on each window system here (bench/README.md);
#               ROWS=xvfb,sway measures those rows alone, written beside the full results
#   make pictures  remake the pictures of the window and the result box in docs/
#   make diagram  remake docs/layers.png, the path a frame takes, from docs/layers.dot
#   make web    build the WebAssembly page, build-web/boxbench.html (one file)
#   make serve  serve build-web/ on localhost and print its address
#   make web-pictures  remake the web build's pictures in docs/
#   make clean  remove the builds and the Wine prefix
BUILD ?= build
# Compiles at once: one a core. Tests at once: as many, up to 8 (the
# native group's 160 tests took 126 s at 8 on 15 cores, 264 s at 2); each
# starts servers and compositors of its own.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
WINDOWS_BUILD ?= build-windows
WINDOWS64_BUILD ?= build-windows64
WEB_BUILD ?= build-web
DEB_BUILD ?= build-deb
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
# The browser tests' driver (puppeteer-core), for the web group and for the
# native group's test of boxbench report's page.
WEB_TESTS = tests/web
# How long `make serve` serves before it ends by itself.
SERVE_SECONDS ?= 3600

# Every outside step has a time limit (scripts/within); every test has its
# own TIMEOUT, and --timeout catches one that would come without.
WITHIN = scripts/within
CTEST = ctest --output-on-failure -j $(TEST_JOBS) --timeout 900 --no-tests=error
PREFIX = $(abspath $(WINDOWS_BUILD))/wineprefix
# The Windows tests run side by side, each in a Wine prefix of its own
# (tests/win32/wine.h): one for every four cores, at least one, at most 3.
WINE_PREFIXES ?= $(shell n=$$(( $$(nproc 2>/dev/null || echo 2) / 4 )); [ $$n -lt 1 ] && n=1; [ $$n -gt 3 ] && n=3; echo $$n)
PREFIX_POOL = $(PREFIX) $(foreach n,$(wordlist 2,$(WINE_PREFIXES),1 2 3 4 5 6 7 8 9),$(PREFIX)-$(n))

.PHONY: all deps test-deps all-test-deps build run test test-native test-gnome test-windows clean bench pictures diagram \
        windows windows-deps windows-build windows-prefix windows-dist icon web web-deps serve test-web web-pictures \
        deb deb-deps test-deb test-sanitizers sanitize-build fuzz fuzz-build

all: build

deps:
	scripts/install-deps.sh x11 wayland

# The window managers and compositors of the desktop matrix, and the
# browsers that open boxbench report's page, for the tests.
test-deps: deps
	scripts/install-deps.sh desktops browsers pts

# What all four groups of `make test` need, in one apt run: each run of apt
# pays again for the package lists, dpkg's start and its triggers (the
# manual pages' index among them). A group whose packages this could not
# install tries again on its own, so that the others still run.
all-test-deps:
	scripts/install-deps.sh x11 wayland desktops browsers windows web deb pts
	scripts/i386-binaries.sh

# The native build: the program (X11 and Wayland in one binary), its tests,
# and the native side of the Windows tests (they need no Wine to build,
# only to run). It installs nothing: `make deps` (or run, or test) does.
CONFIGURE = $(WITHIN) 300 "configuring $(BUILD)" cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DBOXBENCH_WIN32_DIR=$(abspath $(WINDOWS_BUILD))
build:
	$(CONFIGURE)
	$(WITHIN) 1800 "building $(BUILD)" cmake --build $(BUILD) -j $(JOBS)

# The program alone, then its run.
run: deps
	$(CONFIGURE)
	$(WITHIN) 1800 "building boxbench" cmake --build $(BUILD) -j $(JOBS) --target boxbench
	scripts/run-headless.sh $(BUILD)/boxbench

# Four groups that stand apart: the native tests (no Wine, cross compiler
# or qemu needed), the Windows group, the web group (emscripten and
# headless browsers), and the packaging group (the Debian package built,
# installed, run and purged). Each runs whatever the others did; all are
# reported; the exit code is non-zero if any failed. scripts/test_groups.py
# says in which order and beside what.
test:
	@command -v python3 >/dev/null || scripts/install-deps.sh x11
	@python3 scripts/test_groups.py

test-native: test-deps build $(WEB_TESTS)/node_modules/.package-lock.json
	cd $(BUILD) && $(abspath $(WITHIN)) 3600 "native tests" $(CTEST) -LE windows

# GNOME's row of the Wayland desktop matrix alone (make test runs it too).
test-gnome: test-deps build
	cd $(BUILD) && $(abspath $(WITHIN)) 1800 "GNOME row" $(CTEST) -L gnome

# The cross-built tests under Wine, then the native programs that drive the
# Windows programs (label windows); both run, either failing fails.
test-windows: test-deps windows build
	@status=0; \
	(cd $(WINDOWS_BUILD) && $(abspath $(WITHIN)) 3600 "Windows unit tests" $(CTEST)) || status=1; \
	(cd $(BUILD) && BOXBENCH_WINE_PREFIXES=$(WINE_PREFIXES) $(abspath $(WITHIN)) 3600 "Windows program tests" \
	  $(CTEST) -j $(WINE_PREFIXES) -L windows) || status=1; \
	exit $$status

# The Windows program: mingw-w64 for i686, tested under 32-bit Wine. Where
# the kernel cannot start 32-bit programs, qemu-i386 starts them.
windows-deps:
	scripts/install-deps.sh x11 windows
	scripts/i386-binaries.sh

windows-build: windows-deps
	$(WITHIN) 300 "configuring $(WINDOWS_BUILD)" cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
	$(WITHIN) 1800 "building $(WINDOWS_BUILD)" cmake --build $(WINDOWS_BUILD) -j $(JOBS)

windows-prefix: windows-deps
	@status=0; pids=""; for prefix in $(PREFIX_POOL); do tests/win32/wine-run $$prefix --prepare & pids="$$pids $$!"; done; \
	for pid in $$pids; do wait $$pid || status=1; done; exit $$status

windows: windows-build windows-prefix

# The web build: the run compiled to WebAssembly by Debian's emscripten,
# whose JavaScript optimizer finds acorn among Debian's node modules.
EMSCRIPTEN_ENV = env NODE_PATH=/usr/share/nodejs

web-deps:
	scripts/install-deps.sh web

web: web-deps
	$(WITHIN) 300 "configuring $(WEB_BUILD)" $(EMSCRIPTEN_ENV) emcmake cmake -S . -B $(WEB_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release
	$(WITHIN) 1800 "building $(WEB_BUILD)" $(EMSCRIPTEN_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	$(WITHIN) $$(($(SERVE_SECONDS) + 30)) "serving $(WEB_BUILD)" python3 scripts/serve.py $(WEB_BUILD) $(SERVE_SECONDS)

# The web tests drive Debian's Chromium and Firefox ESR with puppeteer-core,
# installed from the lock file when it changes; the pixels are checked
# against a reference image written by a native program.
$(WEB_TESTS)/node_modules/.package-lock.json: $(WEB_TESTS)/package-lock.json
	cd $(WEB_TESTS) && $(abspath $(WITHIN)) 600 "npm ci in $(WEB_TESTS)" \
	  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error

$(WEB_BUILD)/reference: $(WEB_TESTS)/reference.cpp tests/support/boxes.h workload/ranrot.cpp workload/ranrot.h \
                        workload/workload.h
	mkdir -p $(WEB_BUILD)
	$(WITHIN) 300 "compiling $@" c++ -std=c++17 -O2 -Wall -Wextra -I. -o $@ $(WEB_TESTS)/reference.cpp workload/ranrot.cpp

test-web: web $(WEB_BUILD)/reference $(WEB_TESTS)/node_modules/.package-lock.json
	$(WITHIN) 1200 "web tests" env BOXBENCH_WEB_BUILD=$(abspath $(WEB_BUILD)) \
	  node --test --test-concurrency=2 $(WEB_TESTS)/*.test.mjs

web-pictures: web $(WEB_TESTS)/node_modules/.package-lock.json
	$(WITHIN) 300 "web pictures" env BOXBENCH_WEB_BUILD=$(abspath $(WEB_BUILD)) node $(WEB_TESTS)/pictures.mjs

# The Windows build makes the zip with the program (packaging/CMakeLists.txt);
# this names it.
windows-dist: windows-build
	@ls -l $(WINDOWS_BUILD)/boxbench-$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_BUILD)/CMakeCache.txt)-win32.zip

# The Debian package, built by Debian's tools (dpkg-buildpackage, dh) in a
# copy of the committed files as they are in the work tree, under
# $(DEB_BUILD)/, where the package lands too. The version is project()'s;
# debian/changelog must have an entry for it. The files' times are the last
# commit's, so that two builds of a commit give the same bytes.
VERSION = ${shell sed -n 's/^project(boxbench VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt}
DEB_SOURCE = $(DEB_BUILD)/boxbench-$(VERSION)

deb-deps:
	scripts/install-deps.sh deb pts

deb: deb-deps
	@changelog=$$(dpkg-parsechangelog -S Version); [ "$$changelog" = "$(VERSION)-1" ] || \
	  { echo "debian/changelog's version is $$changelog, project()'s $(VERSION): add an entry $(VERSION)-1" >&2; exit 1; }
	rm -rf $(DEB_SOURCE) $(DEB_BUILD)/boxbench_$(VERSION)-1_* $(DEB_BUILD)/boxbench-dbgsym_$(VERSION)-1_*
	mkdir -p $(DEB_SOURCE)
	git ls-files -z | xargs -0 cp --parents -t $(DEB_SOURCE)
	epoch=$$(git log -1 --format=%ct) && cd $(DEB_SOURCE) && SOURCE_DATE_EPOCH=$$epoch DEB_BUILD_OPTIONS="parallel=$(JOBS)" \
	  $(abspath $(WITHIN)) 2900 "building the Debian package" dpkg-buildpackage -b -us -uc
	@ls -l $(DEB_BUILD)/boxbench_$(VERSION)-1_$$(dpkg --print-architecture).deb

# The package built twice in fresh folders, checked, installed (as root),
# run on a private Xvfb and purged: tests/packaging/deb.py. Beside it, a
# Phoromatic server and two clients in network namespaces of their own
# run the PTS profile (tests/packaging/pts_fleet.py), which spends its
# minutes waiting for the clients' once-a-minute asks; its output follows.
test-deb: deb-deps build
	@status=0; fleet_log=$$(mktemp); \
	$(WITHIN) 900 "Phoromatic fleet" /usr/bin/python3 tests/packaging/pts_fleet.py $(BUILD)/boxbench \
	  >"$$fleet_log" 2>&1 & fleet=$$!; \
	$(WITHIN) 3300 "packaging tests" /usr/bin/python3 tests/packaging/deb.py || status=1; \
	wait $$fleet || status=1; cat "$$fleet_log"; rm -f "$$fleet_log"; exit $$status

# The native group under AddressSanitizer (leaks too) and UBSan: any
# report fails its test. What the system's libraries leak is suppressed
# by tests/sanitizers/lsan.supp, each line with its reason; a full unwind
# lets a suppression name the library's own function, never a caller's.
# The tests' preload that holds a run at a write (tests/support/hold.h)
# comes before AddressSanitizer's runtime, which is then told not to mind.
# The Windows programs' tests, the PTS profile's (it builds its own
# boxbench from the source, unsanitized) and the heap's (it checks where
# glibc's allocator places a block, and AddressSanitizer replaces that
# allocator) are make test's alone.
SANITIZER_ENV = env ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=0:verify_asan_link_order=0 \
	LSAN_OPTIONS=suppressions=$(abspath tests/sanitizers/lsan.supp):print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
sanitize-build:
	$(WITHIN) 300 "configuring $(SANITIZE_BUILD)" cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DBOXBENCH_SANITIZE=ON
	$(WITHIN) 2400 "building $(SANITIZE_BUILD)" cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# The harnesses of tests/fuzz/, built by clang over the same libraries.
fuzz-build:
	scripts/install-deps.sh sanitizers
	$(WITHIN) 300 "configuring $(FUZZ_BUILD)" env CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=Release -DBOXBENCH_FUZZ=ON -DBOXBENCH_TESTS=OFF
	$(WITHIN) 1200 "building $(FUZZ_BUILD)" cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_harnesses

fuzz: fuzz-build
	$(WITHIN) $$(($(FUZZ_SECONDS) + 1200)) "fuzzing" python3 scripts/fuzz.py $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Both run; either failing fails.
test-sanitizers: test-deps $(WEB_TESTS)/node_modules/.package-lock.json
	@status=0; \
	$(MAKE) --no-print-directory sanitize-build && \
	(cd $(SANITIZE_BUILD) && $(SANITIZER_ENV) $(abspath $(WITHIN)) 3600 "native tests under sanitizers" \
	  $(CTEST) -LE 'windows|pts' -E 'FillHeapHoles') || status=1; \
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60 || status=1; \
	exit $$status

icon: deps
	$(MAKE) --no-print-directory build
	$(BUILD)/make_icon packaging

# The bench (bench/README.md): every window system here (or the ROWS given), the in-memory
# limit, the Windows program under 64-bit Wine (a 64-bit build of its own,
# made here) and under 32-bit Wine, and the web page in headless Chromium.
bench: deps windows web
	scripts/install-deps.sh bench
	$(MAKE) --no-print-directory build
	$(WITHIN) 300 "configuring $(WINDOWS64_BUILD)" cmake -S . -B $(WINDOWS64_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake -DBOXBENCH_TESTS=OFF
	$(WITHIN) 1800 "building $(WINDOWS64_BUILD)" cmake --build $(WINDOWS64_BUILD) -j $(JOBS) \
	  --target boxbench win32_floor
	$(WITHIN) 1800 "make bench" python3 -m bench --build $(BUILD) --windows-build $(WINDOWS_BUILD) \
	  --windows64-build $(WINDOWS64_BUILD) --web-build $(WEB_BUILD) $(if $(ROWS),--rows $(ROWS))

# The report's picture is of the page made from the bench's records in
# results/ (make bench leaves them there).
pictures: deps $(WEB_TESTS)/node_modules/.package-lock.json
	scripts/install-deps.sh bench web
	$(MAKE) --no-print-directory build
	scripts/make-pictures.sh $(BUILD)
	$(WITHIN) 120 "the report of results/" $(BUILD)/boxbench report results --html $(BUILD)/report.html
	$(WITHIN) 300 "the report's picture" node $(WEB_TESTS)/report_picture.mjs $(BUILD)/report.html

# The layer diagram of docs/architecture.md; Graphviz is installed here
# only, not for the build or the tests.
diagram:
	scripts/install-deps.sh docs
	$(WITHIN) 60 "drawing docs/layers.png" dot -Tpng -Gdpi=96 docs/layers.dot -o docs/layers.png

# Wine's processes of the prefix end before it goes.
clean:
	@for prefix in $(PREFIX) $(PREFIX)-*; do \
	  if [ -d $$prefix ] && command -v wineserver >/dev/null; then tests/win32/wine-run $$prefix --stop; fi; done
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(WINDOWS64_BUILD) $(WEB_BUILD) $(DEB_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
