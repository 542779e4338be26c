# Thin wrapper over CMake: the release build for playing, a debug build for the tests.
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_SAN     ?= build/sanitize
BUILD_CLANG   ?= build/clang
BUILD_FUZZ    ?= build/fuzz
FUZZ_SECONDS  ?= 60
FUZZ_FORK     ?= 0
FUZZ_FLAGS    ?=
# Empty for a faster build without the sanitizers, for long runs (replay their corpus after).
FUZZ_SANITIZERS ?= address,undefined
JOBS          ?= $(shell nproc)

.PHONY: setup all run test sanitize clang clang-build fuzz fuzz-build stream-fuzz bench clean

# Installs whatever system package is missing; quiet when everything is there.
setup:
	@sh scripts/setup

all: setup
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: all
	./$(BUILD_RELEASE)/velmora

test: setup
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SELF_CHECK=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

sanitize: setup
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_SELF_CHECK=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

# Everything built by clang++, with every warning an error; `make clang` runs the tests too.
clang-build: setup
	cmake -S . -B $(BUILD_CLANG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_WERROR=ON
	cmake --build $(BUILD_CLANG) -j $(JOBS)

clang: clang-build
	ctest --test-dir $(BUILD_CLANG) --output-on-failure -j $(JOBS)

# The libFuzzer targets of tests/fuzz, built by clang++ with ASan and UBSan; `make fuzz`
# runs each for FUZZ_SECONDS (FUZZ_FORK workers each when above 0, going on after findings;
# FUZZ_FLAGS adds libFuzzer flags, such as -entropic=0 for long runs).
fuzz-build: setup
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_FUZZ=ON -DVELMORA_FUZZ_SANITIZERS="$(FUZZ_SANITIZERS)" -DVELMORA_TESTS=OFF -DVELMORA_SELF_CHECK=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS)

fuzz: fuzz-build
	python3 tests/fuzz/run-targets --build $(BUILD_FUZZ) --seconds $(FUZZ_SECONDS) --fork $(FUZZ_FORK) --flags="$(FUZZ_FLAGS)" $(FUZZ_TARGETS)

# The whole engine under the sanitizers on random streams of lines (tests/stream-fuzz).
STREAM_SECONDS ?= 120
BUILD_STREAM   ?= build/stream-san
STREAM_JOBS    ?= 2
STREAM_SHRINK  ?= 120
STREAM_TIMEOUT ?= 30
# A seed makes the streams the same every run (CI); without one each run draws new ones.
STREAM_SEED    ?=
# Optimised but sanitized and self-checking, so that a run starts in a fraction of a second.
stream-fuzz: setup
	cmake -S . -B $(BUILD_STREAM) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_SELF_CHECK=ON -DVELMORA_TESTS=OFF
	cmake --build $(BUILD_STREAM) -j $(JOBS) --target velmora
	python3 tests/stream-fuzz --engine $(BUILD_STREAM)/velmora --seconds $(STREAM_SECONDS) --jobs $(STREAM_JOBS) --shrink-seconds $(STREAM_SHRINK) --timeout $(STREAM_TIMEOUT) --out $(BUILD_STREAM)/findings $(if $(STREAM_SEED),--seed $(STREAM_SEED))

bench: all
	./$(BUILD_RELEASE)/velmora-bench

clean:
	rm -rf build
