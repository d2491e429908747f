# make run: set up, build and start Trovik. make test: set up, build and run every test.
# make fuzz: build the fuzz targets with clang (build-fuzz) and run each for FUZZ_SECONDS.
# make faults: run the built application against a failing machine (bench/faults/run.sh).
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: all setup configure build run test bench fuzz faults clean

all: build

setup:
	@scripts/setup.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: setup $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/src/trovik

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 300

bench: build
	@scripts/setup.sh scripts/packages.txt scripts/packages-bench.txt
	bench/run.sh $(BUILD_DIR)

fuzz:
	@scripts/setup.sh scripts/packages.txt scripts/packages-fuzz.txt
	JOBS=$(JOBS) scripts/fuzz.sh $(FUZZ_SECONDS)

faults: build
	bench/faults/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
