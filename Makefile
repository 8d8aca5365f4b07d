# make run  — install what is missing, build the program (not the tests), start it on its default data folder
# make program — install what is missing, build the program with its shipped files and help
# make test — install what is missing, build, run every test
# make fuzz — build the fuzz targets with clang and run each briefly
# make package — build the Debian package (pelvora_<version>_<arch>.deb in the build folder)
# make package-test — build the package, check an install into a staging folder and the package's files and dependencies
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build program run test bench fuzz package package-test clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone (its shipped files and help come with it): a cold machine need not build every test first.
program: configure
	cmake --build $(BUILD) -j $(JOBS) --target pelvora

run: program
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
