# Quick start on a fresh Debian machine:
#   make run    build and run the benchmark (on a private Xvfb without $DISPLAY)
#   make test   build and run every test
#   make bench  measure boxbench against a bare Xlib client (bench/results.md)
#   make pictures  remake the README's pictures in docs/
BUILD ?= build
JOBS ?= 2
WINDOWS_BUILD ?= build-windows

.PHONY: all deps build run test clean bench pictures

all: build

deps:
	scripts/install-deps.sh x11

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-headless.sh $(BUILD)/boxbench

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	scripts/install-deps.sh bench
	bench/run.sh $(BUILD) $(WINDOWS_BUILD)

pictures: build
	scripts/install-deps.sh bench
	scripts/make-pictures.sh $(BUILD)

clean:
	rm -rf $(BUILD)
