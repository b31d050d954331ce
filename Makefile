# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
ifneq ($(CI),)
CMAKE_FLAGS += -DGLINTDECK_WERROR=ON
endif

.PHONY: all deps deps-test deps-bench deps-package build run test test-clean test-native test-pages test-e2e \
	bench package clean

all: build

# Each command installs what it needs and no more: `make run` the build and the program (and the
# tour's virtual desktop), `make test` every test desktop too.
deps:
	@scripts/install-deps run
deps-test:
	@scripts/install-deps test
deps-bench:
	@scripts/install-deps bench
deps-package:
	@scripts/install-deps package

# The native tests are built whenever GoogleTest is there, so `make test` after `make run` only adds them.
build: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -- -j2

run: build
	@scripts/run

# TEST_LAYERS picks layers (native pages e2e), TEST_E2E end-to-end files by name (gnome_wayland …);
# all of them when unset.
test: deps-test build
	@TEST_E2E="$(TEST_E2E)" scripts/run-tests $(TEST_LAYERS)

# `make test` in a fresh Debian root of this machine's release: what only this machine has fails here.
test-clean:
	@scripts/test-clean

test-native: deps-test build
	@scripts/run-tests native

test-pages: deps-test
	@scripts/run-tests pages

test-e2e: deps-test build
	@TEST_E2E="$(TEST_E2E)" scripts/run-tests e2e

bench: deps-bench build
	@scripts/run-bench

# build/oxlen-glintdeck_<version>_<arch>.deb, made by CPack from the install rules.
package: deps-package build
	@cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR)
