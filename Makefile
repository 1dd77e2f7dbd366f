# Quick start on a fresh Debian machine:
#   make run    build and run the benchmark (on a private Xvfb without $DISPLAY)
#   make test   build and run every test (the Windows build's under Wine too)
#   make windows  cross-build the 32-bit Windows program, build-windows/boxbench.exe
#   make bench  measure boxbench beside a bare client on each window system here (bench/results.md)
#   make pictures  remake the README's pictures in docs/
BUILD ?= build
JOBS ?= 2
WINDOWS_BUILD ?= build-windows

.PHONY: all deps build run test clean bench pictures windows windows-deps

all: build

deps:
	scripts/install-deps.sh x11

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-headless.sh $(BUILD)/boxbench

test: build windows
	cmake -S . -B $(BUILD) -DBOXBENCH_WIN32_DIR=$(abspath $(WINDOWS_BUILD))
	cmake --build $(BUILD) -j $(JOBS)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Windows program: mingw-w64 for i686, tested under 32-bit Wine. Where
# the kernel cannot start 32-bit programs, qemu-i386 starts them.
windows-deps:
	scripts/install-deps.sh x11 windows
	scripts/i386-binaries.sh

windows: windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	tests/win32/wine-run $(abspath $(WINDOWS_BUILD))/wineprefix --prepare

bench: build
	scripts/install-deps.sh bench
	python3 bench/run.py $(BUILD) $(WINDOWS_BUILD)

pictures: build
	scripts/install-deps.sh bench
	scripts/make-pictures.sh $(BUILD)

clean:
	rm -rf $(BUILD)
