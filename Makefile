# Quick start on a fresh Debian machine:
#   make run    build and run the benchmark (on a private Xvfb without $DISPLAY)
#   make test   build and run every test
BUILD ?= build
JOBS ?= 2

.PHONY: all deps build run test clean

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

clean:
	rm -rf $(BUILD)
