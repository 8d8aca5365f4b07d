# make run  — install what is missing, build, start the program on its default data folder
# make test — install what is missing, build, run every test
# make fuzz — build the fuzz targets with clang and run each briefly
# make package — build the Debian package (pelvora_<version>_<arch>.deb in the build folder)
# make package-test — build the package, check an install into a staging folder and the package's files and dependencies
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz package package-test clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-program.sh $(BUILD)

test: build
	bash scripts/run-tests.sh $(BUILD)

bench: build
	bash scripts/run-bench.sh $(BUILD)

package: build
	cmake --build $(BUILD) --target package

package-test: package
	bash scripts/package-test.sh $(BUILD)

# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for FUZZ_SECONDS (default 20).
fuzz:
	bash scripts/run-fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD)
