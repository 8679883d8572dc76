# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build run test fuzz bench clean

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

# libFuzzer targets, built with clang in their own tree (see fuzz/README.md).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Throughput benchmarks; not part of the tests.
bench: deps
	./bench/install-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DBRINDLARK_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target bench_receive
	$(BUILD)/bench/bench_receive

clean:
	rm -rf $(BUILD)
