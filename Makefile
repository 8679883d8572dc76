# Two entry points: `make run` and `make test`. Both install what is missing first.
# .ci/run runs `make test`, then `make test-asan`, `make test-tsan` and `make fuzz-regress`.
BUILD ?= build
# Paths relative to the tree in the compiler cache: a fresh clone reuses what another built.
export CCACHE_BASEDIR ?= $(CURDIR)
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test test-asan test-tsan fuzz fuzz-regress compare-recordings bench clean

deps:
	./scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/brindlark examples/local.ZRN

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang in
# build-asan/.
test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan

# The tests of threaded parts (label "threads") under ThreadSanitizer, in build-tsan/.
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target threaded_tests
	ctest --preset tsan

# libFuzzer targets, built with clang in their own tree (see fuzz/README.md).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Every fuzz target replays its seeds and kept reproducers once: seconds, not a fuzzing run.
fuzz-regress: fuzz
	ctest --preset fuzz

# The recorded host sessions replayed through libvterm and through brindlark-cli, compared
# (tests/terminal/recordings/README.md); not part of the tests.
compare-recordings: build
	./bench/install-deps
	tests/terminal/recordings/compare-with-vterm $(BUILD)/src/cli/brindlark-cli

# Throughput benchmarks; not part of the tests.
bench: deps
	./bench/install-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBRINDLARK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench_receive
	$(BUILD)/bench/bench_receive

clean:
	rm -rf $(BUILD)
