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

.PHONY: all deps configure build run test test-release test-asan bench format install clean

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

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done; true

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
