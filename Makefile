# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifneq ($(CI),)
CMAKE_FLAGS += -DGLINTDECK_WERROR=ON
endif

.PHONY: all deps build run test test-native test-pages test-e2e bench package clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -- -j2

run: build
	@scripts/run

test: build
	@scripts/run-tests

test-native: build
	@scripts/run-tests native

test-pages: deps
	@scripts/run-tests pages

test-e2e: build
	@scripts/run-tests e2e

bench: build
	@scripts/run-bench

# build/oxlen-glintdeck_<version>_<arch>.deb, made by CPack from the install rules.
package: build
	@cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
