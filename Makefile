# make run  — install what the program needs, build the program (no test or benchmark), start it on its default data folder
# make program — install what the program needs, build the program with its shipped files and help
# make test — install what the program, the tests and the benchmarks need, build the program and the tests, run them
# make test-stress TESTS=<ctest regex> REPEAT=N — run those tests N times on two busy cores (window tests beside another)
# make test-sanitize — build the tests that need no window with AddressSanitizer and UBSan (build-sanitize/), run them
# make bench — build the benchmarks (no other command builds them) and run them
# make fuzz — build the fuzz targets with clang and run each briefly
# make package — install what the program needs and dpkg-dev, build the program and the Debian package (pelvora_<version>_<arch>.deb in the build folder)
# make package-test — build the package, check an install into a staging folder and the package's files and dependencies
BUILD ?= build
# Two compiles more than cores, as ninja itself would run: while one waits for the disk another computes, and on a
# machine shared with other busy work the build keeps its share of the cores (on two cores beside two busy processes,
# two jobs got half the cores, four get two thirds). A test batch takes up to 0.8 GB to compile: JOBS=N lowers it.
JOBS ?= $(shell echo $$(( $$(nproc) + 2 )))

.PHONY: all deps deps-program deps-package configure configure-program build program run test test-stress test-sanitize bench fuzz package package-test clean

all: build

deps:
	bash scripts/install-deps.sh

deps-program:
	bash scripts/install-deps.sh --program

deps-package:
	bash scripts/install-deps.sh --package

# Configuring takes the tests and benchmarks in when their libraries are installed; a folder configured without them
# (by make run) is configured again once they are.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure-program: deps-program
	@[ -f $(BUILD)/build.ninja ] || $(CONFIGURE)

configure: deps
	@[ -f $(BUILD)/build.ninja ] && [ -f $(BUILD)/tests/CTestTestfile.cmake ] || $(CONFIGURE)

build: configure
	bash scripts/build.sh $(BUILD) -j $(JOBS)

# The program alone (its shipped files and help come with it): no test or benchmark is built.
program: configure-program
	bash scripts/build.sh $(BUILD) -j $(JOBS) --target pelvora

run: program
	bash scripts/run-program.sh $(BUILD)

test: build
	bash scripts/run-tests.sh $(BUILD)

# Runs the chosen tests REPEAT times each (default 10) pinned to two cores beside two busy processes, a window test
# beside a second one on another display; says per test how many runs failed (scripts/stress-tests.sh).
REPEAT ?= 10
test-stress: build
	@[ -n '$(TESTS)' ] || { echo "name the tests: make test-stress TESTS=<ctest regex> [REPEAT=N]"; exit 2; }
	bash scripts/stress-tests.sh $(BUILD) '$(TESTS)' $(REPEAT)

# The sanitizer build lives in a folder of its own; any report fails it.
test-sanitize: deps
	bash scripts/run-sanitize.sh build-sanitize

# The benchmarks are built only here: the default build (make build, make test) leaves them out.
bench: build
	bash scripts/build.sh $(BUILD) -j $(JOBS) --target pelvora_bench
	bash scripts/run-bench.sh $(BUILD)

# Only what the package holds is built (the program, its shipped files and help), not the tests or benchmarks; only
# the program's packages and dpkg-dev are installed for it.
package: deps-package program
	cmake --build $(BUILD) --target package

# The check of the package needs the desktop's validators and the rest of the test tools.
package-test: deps package
	bash scripts/package-test.sh $(BUILD)

# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for FUZZ_SECONDS (default 60).
fuzz:
	bash scripts/run-fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
