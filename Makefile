# The two set-up commands are `make run` and `make test`; both install what is missing first.
SHELL := /bin/bash
BUILD_DIR ?= build
FUZZ_DIR ?= build-fuzz
CMAKE_FLAGS ?=

.PHONY: deps app build run test release clean

deps:
	@scripts/install-deps.sh

# The front end first: the host embeds build/app/ at compile time.
app: deps
	@scripts/build-app.sh

build: app
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j$$(nproc)

run: build
	@scripts/run.sh

test: build
	@scripts/test-all.sh

release: app
	@scripts/release.sh

clean:
	rm -rf $(BUILD_DIR) $(FUZZ_DIR)
