# The two everyday commands: `make run` builds and starts the program, `make test` builds and runs
# every test. Both begin with scripts/setup, which installs what is missing.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup build run test bench

setup:
	scripts/setup

build: setup
	cmake -S . -B $(BUILD_DIR)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/quvo3d

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: build
	BUILD_DIR=$(BUILD_DIR) bench/run
