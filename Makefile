# Developer entry points. `make run` and `make test` set everything up on a
# fresh Debian 12 machine (packages are installed by tools/deps.sh).

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
# The compiler cache: paths below the clone are hashed relative to it, so that a
# second clone reuses the first one's objects (precompiled headers included).
CCACHE_ENV := CCACHE_BASEDIR=$(CURDIR);CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER="env;$(CCACHE_ENV);ccache")

.PHONY: all deps configure build run test test-release test-asan test-tsan bench fuzz format install package clean

all: build

deps:
	@tools/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIVREL_WERROR=ON \
	  -DTIVREL_UNIT_TESTS=OFF $(LAUNCHER) $(CMAKE_FLAGS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIVREL_SANITIZE=ON \
	  -DTIVREL_WERROR=ON -DTIVREL_BENCHMARKS=OFF -DTIVREL_PROCESS_TESTS=OFF $(LAUNCHER) $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tivrel --simulate

# Every test once: the unit tests under ASan+UBSan, the tests that run the built
# programs as processes against the release build. Tests that use the session bus
# get a private one from dbus-run-session.
test: test-release test-asan

test-release: build
	cd $(BUILD) && dbus-run-session -- ctest --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  dbus-run-session -- ctest --output-on-failure -j $(JOBS)

# The tests of the folders whose code runs threads (device workers, readers, the
# simulator, the bus), under ThreadSanitizer in a build of their own.
TSAN_BUILD   ?= build-tsan
TSAN_FOLDERS ?= device pages sim mouse mousepad keyboard platform ui

$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTIVREL_TSAN=ON \
	  -DTIVREL_WERROR=ON -DTIVREL_BENCHMARKS=OFF -DTIVREL_PROCESS_TESTS=OFF $(LAUNCHER) $(CMAKE_FLAGS)

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(addprefix tests_,$(TSAN_FOLDERS))
	cd $(TSAN_BUILD) && \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$(CURDIR)/tests/tsan.supp \
	  dbus-run-session -- ctest --output-on-failure -j $(JOBS) \
	  -L '^($(subst $(eval) ,|,$(strip $(TSAN_FOLDERS))))$$'

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done; true

# libFuzzer on every parser, in a clang build of its own. Each target runs FUZZ_SECONDS
# with its seeds (fuzz/corpus/NAME) read-only; what it finds new goes to
# $(FUZZ_BUILD)/corpus/NAME. A crash or hang stops the run and leaves its input in
# $(FUZZ_BUILD) (crash-*, timeout-*, leak-*).
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(patsubst fuzz/Fuzz%.cpp,%,$(wildcard fuzz/Fuzz*.cpp))

$(FUZZ_BUILD)/build.ninja:
	@tools/deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTIVREL_FUZZ=ON -DTIVREL_UNIT_TESTS=OFF -DTIVREL_PROCESS_TESTS=OFF -DTIVREL_BENCHMARKS=OFF \
	  -DTIVREL_PCH=OFF $(LAUNCHER) $(CMAKE_FLAGS)

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix Fuzz,$(FUZZ_TARGETS))
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t; \
	  echo "== Fuzz$$t, $(FUZZ_SECONDS) s"; \
	  QT_QPA_PLATFORM=offscreen LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(FUZZ_BUILD)/fuzz/Fuzz$$t $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -timeout=25 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/; \
	done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

install: build
	cmake --install $(BUILD)

# The Debian package (packaging/CMakeLists.txt), in $(BUILD).
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
