# Two commands for a newcomer: `make run` and `make test`.
# Written for both GNU make and BSD make: only POSIX assignments and rules.
BUILD ?= build
CMAKE_FLAGS ?=
# Left to the shell of each command, so no make needs a function for it.
JOBS ?= $$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# Installs what is missing; DEPS=true skips it where the packages came otherwise.
DEPS ?= scripts/install-deps

.PHONY: all deps configure build run test clean

all: build

# What the tests need: test, sanitizer, fuzzing, packaging and lint tools.
deps:
	@$(DEPS) test

# Everything: the program, its unit tests, benchmarks and test variants.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the packages that build the program, and its one
# target. A new build folder is set up without the tests, so nothing asks for
# GoogleTest; one that exists keeps its settings, so that after make test the
# program is not built again, and make test after make run builds the rest.
run:
	@$(DEPS) run
	@if [ -f $(BUILD)/CMakeCache.txt ]; then tests=; else tests=-DBUILD_TESTING=OFF; fi; \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $$tests $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tessaline
	@./$(BUILD)/tessaline

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --no-tests=error

clean:
	rm -rf $(BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=/staging]
PREFIX ?= /usr/local
.PHONY: install
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
SANITIZE_BUILD ?= build-sanitize
.PHONY: sanitize
sanitize: deps
	@CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALINE_SANITIZE=address,undefined -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	 ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) --no-tests=error -LE "package|memory"

# The suite again (packaging and valgrind aside) with every trust store filled
# up front, as a build against a TLS library without custom certificate
# lookups (LibreSSL) fills it: the quote client's TLS tests and the end-to-end
# runs then prove that way on this machine.
EAGER_BUILD ?= build-eager
.PHONY: test-eager
test-eager: deps
	@cmake -S . -B $(EAGER_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTESSALINE_EAGER_ROOT_STORE=ON -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(EAGER_BUILD) -j $(JOBS)
	@ctest --test-dir $(EAGER_BUILD) --output-on-failure --no-tests=error -LE "package|memory" -j $(JOBS)

# Cross-compile for 32-bit ARM and run the unit tests under qemu-arm.
ARMHF_BUILD ?= build-armhf
.PHONY: cross-armhf
cross-armhf:
	@$(DEPS) armhf
	@cmake -S . -B $(ARMHF_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ARMHF_BUILD) -j $(JOBS)
	@ctest --test-dir $(ARMHF_BUILD) --output-on-failure -j $(JOBS) --no-tests=error -L unit

# The toolchain of OpenBSD: clang with its own C++ library (libc++), every
# warning an error, the trust store filled up front as with LibreSSL; the
# end-to-end tests run against that program. GoogleTest and Google Benchmark
# from Debian are built for libstdc++, so the unit tests stay with `make test`.
PORTABLE_BUILD ?= build-portable
.PHONY: portable
portable:
	@$(DEPS) portable
	@CXX=clang++ cmake -S . -B $(PORTABLE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DTESSALINE_WERROR=ON -DTESSALINE_EAGER_ROOT_STORE=ON \
	  -DTESSALINE_UNIT_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	@ctest --test-dir $(PORTABLE_BUILD) --output-on-failure --no-tests=error -L e2e -j $(JOBS)

# valgrind on a successful and a failed run of the loopback variant (also part of `make test`).
.PHONY: memcheck
memcheck: build
	@ctest --test-dir $(BUILD) --output-on-failure -L memory

# libFuzzer targets (clang), each for FUZZ_SECONDS (default 60).
.PHONY: fuzz
fuzz: deps
	@fuzz/run.sh

# Fails when a C++ file is not as clang-format writes it (also run by CI).
.PHONY: format-check
format-check: deps
	@scripts/check-format

# clang-tidy's checks of .clang-tidy over every C++ file the build compiles
# (also run by CI); fails on any finding, and then shows the findings.
.PHONY: lint
lint: build
	@run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) "$$(pwd)/(app|bench|fuzz|quote|table|tests|util)/" \
	  >$(BUILD)/lint.log 2>&1 || { grep -v -e '^clang-tidy' -e 'warnings generated' $(BUILD)/lint.log; exit 1; }
