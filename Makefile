# Thin wrapper over CMake: the release build for playing, a debug build for the tests.
BUILD_RELEASE ?= build/release
BUILD_TEST    ?= build/test
BUILD_SAN     ?= build/sanitize
JOBS          ?= $(shell nproc)

.PHONY: all run test sanitize bench clean

all:
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: all
	./$(BUILD_RELEASE)/velmora

test:
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_TEST) -j $(JOBS)
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

sanitize:
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	ctest --test-dir $(BUILD_SAN) --output-on-failure -j $(JOBS)

bench: all
	./$(BUILD_RELEASE)/velmora-bench

clean:
	rm -rf build
