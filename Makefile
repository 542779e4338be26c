# Thin wrapper over CMake: the release build for playing, a debug build for the tests.
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_SAN     ?= build/sanitize
BUILD_CLANG   ?= build/clang
JOBS          ?= $(shell nproc)

.PHONY: setup all run test sanitize clang clang-build bench clean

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

bench: all
	./$(BUILD_RELEASE)/velmora-bench

clean:
	rm -rf build
