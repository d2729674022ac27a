# The two commands of the README: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build run test test-asan bench fuzz clean

all: build

setup:
	@scripts/setup.sh base test

build: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD)

run: build
	@scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 900
	@$(MAKE) --no-print-directory test-asan

# The archive library under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUOR_SANITIZERS=ON -DQUOR_BUILD_APP=OFF
	cmake --build $(BUILD)-asan --target quor_archive_tests
	cd $(BUILD)-asan && ctest --output-on-failure -L archive

bench: build
	@scripts/setup.sh bench
	bench/run.sh $(BUILD)

fuzz:
	@scripts/setup.sh fuzz
	fuzz/run.sh

clean:
	rm -rf $(BUILD) $(BUILD)-asan
