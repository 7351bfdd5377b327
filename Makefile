# Two commands for a newcomer: `make run` and `make test`.
# Written for both GNU make and BSD make: only POSIX assignments and rules.
# Any setting below can be given on the command line: make test JOBS=1.

# One build folder per kind of build; `make clean` removes them all.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
PORTABLE_BUILD ?= build-portable
ARMHF_BUILD ?= build-armhf
FUZZ_BUILD ?= build-fuzz
CMAKE_FLAGS ?=
# Left to the shell of each command, so no make needs a function for it.
JOBS ?= $$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# The compiler of the clang builds: sanitize, portable and fuzz.
CLANG ?= clang++
# Installs what is missing; DEPS=true skips it where the packages came otherwise.
DEPS ?= scripts/install-deps
# make install [PREFIX=/usr/local] [DESTDIR=/staging]: both makes hand a
# command-line DESTDIR to the commands' environment, where cmake reads it.
PREFIX ?= /usr/local
# The fuzz targets to run (all when empty) and for how long each.
FUZZ_TARGETS ?=
FUZZ_SECONDS ?= 60

# The sanitizers' run-time options, for the sanitized suite and the fuzz
# targets alike: every finding ends the run, leaks included.
SANITIZER_OPTIONS = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
RELEASE = -G Ninja -DCMAKE_BUILD_TYPE=Release
CTEST = ctest --output-on-failure --no-tests=error -j $(JOBS)

.PHONY: all program run install deps configure build test clean

all: program

# Only what the program needs: the packages that build it, and its one target
# (the manual page and changelog come with it). A new build folder is set up
# without the tests, so nothing asks for GoogleTest; one that exists keeps its
# settings, so that after make test the program is not built again, and make
# test after make run builds the rest.
program:
	@$(DEPS) run
	@if [ -f $(BUILD)/CMakeCache.txt ]; then tests=; else tests=-DBUILD_TESTING=OFF; fi; \
	  cmake -S . -B $(BUILD) $(RELEASE) $$tests $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target tessaline

run: program
	@./$(BUILD)/tessaline

install: program
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of the program, by CPack: $(BUILD)/tessaline_<version>_<arch>.deb.
.PHONY: package
package: program
	@cd $(BUILD) && cpack -G DEB

# What the tests need: test, sanitizer, fuzzing, packaging and lint tools.
deps:
	@$(DEPS) test

# Everything: the program, its unit tests, benchmarks and test variants.
configure: deps
	@cmake -S . -B $(BUILD) $(RELEASE) -DBUILD_TESTING=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@$(CTEST) --test-dir $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(PORTABLE_BUILD) $(ARMHF_BUILD) $(FUZZ_BUILD)

# The unit tests and the end-to-end runs under AddressSanitizer and
# UndefinedBehaviorSanitizer (clang); the package tests check files, not
# code, and valgrind cannot run a sanitized program.
.PHONY: sanitize
sanitize: deps
	@CXX=$(CLANG) cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALINE_SANITIZE=address,undefined -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@$(SANITIZER_OPTIONS) $(CTEST) --test-dir $(SANITIZE_BUILD) -LE "package|memory"

# Cross-compile for 32-bit ARM and run the unit tests under qemu-arm.
.PHONY: cross-armhf
cross-armhf:
	@$(DEPS) armhf
	@cmake -S . -B $(ARMHF_BUILD) $(RELEASE) -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake \
	  -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ARMHF_BUILD) -j $(JOBS)
	@$(CTEST) --test-dir $(ARMHF_BUILD) -L unit

# The toolchain of OpenBSD: clang with its own C++ library (libc++), every
# warning an error, the trust store filled up front as with LibreSSL; the
# end-to-end tests run against that program. GoogleTest and Google Benchmark
# from Debian are built for libstdc++, so the unit tests stay with `make test`.
.PHONY: portable
portable:
	@$(DEPS) portable
	@CXX=$(CLANG) cmake -S . -B $(PORTABLE_BUILD) $(RELEASE) \
	  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DTESSALINE_WERROR=ON -DTESSALINE_EAGER_ROOT_STORE=ON \
	  -DTESSALINE_UNIT_TESTS=OFF -DTESSALINE_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	@$(CTEST) --test-dir $(PORTABLE_BUILD) -L e2e

# valgrind on a successful and a failed run of the loopback variant (also part of `make test`).
.PHONY: memcheck
memcheck: build
	@$(CTEST) --test-dir $(BUILD) -L memory

# libFuzzer targets (clang), each for FUZZ_SECONDS: make fuzz FUZZ_TARGETS="fuzz_table fuzz_width".
.PHONY: fuzz
fuzz: deps
	@CXX=$(CLANG) cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALINE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@$(SANITIZER_OPTIONS) FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Writes the generated Unicode tables afresh from the Unicode Character
# Database, which the generator fetches with npm; the build never runs it.
.PHONY: unicode-tables
unicode-tables:
	@$(DEPS) unicode
	@python3 tools/gen_unicode_tables.py

# Fails when a C++ file is not as clang-format writes it (also run by CI).
.PHONY: format-check
format-check: deps
	@scripts/check-format

# clang-tidy's checks of .clang-tidy over every C++ file the build compiles
# (also run by CI); fails on any finding, and then shows the findings. It reads
# the build's compile database, which configuring writes: nothing is built.
.PHONY: lint
lint: configure
	@run-clang-tidy -p $(BUILD) -quiet -j $(JOBS) "$$(pwd)/(app|bench|fuzz|quote|table|tests|util)/" \
	  >$(BUILD)/lint.log 2>&1 || { grep -v -e '^clang-tidy' -e 'warnings generated' $(BUILD)/lint.log; exit 1; }
