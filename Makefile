# Front door of the project: `make test` and `make run` work on a fresh machine.

BUILD      ?= build
BUILD_ASAN ?= build-asan
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local

.PHONY: all deps build test run test-asan bench fuzz clean install package

all: build

deps:
	scripts/install-deps

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# A test may skip only for what this machine cannot provide (scripts/check-skips).
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	scripts/check-skips $(BUILD)

# The same tests with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEN_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(BUILD_ASAN) --output-on-failure -j $(JOBS)
	scripts/check-skips $(BUILD_ASAN)

# The programs and their desktop data into PREFIX (under DESTDIR when set).
# Installed in place, the desktop's file type, launcher and icon caches are
# brought up to date; a staged install (DESTDIR) leaves that to its package.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	if [ -z "$(DESTDIR)" ]; then \
	  update-mime-database "$(PREFIX)/share/mime"; \
	  update-desktop-database -q "$(PREFIX)/share/applications"; \
	  if command -v gtk-update-icon-cache > /dev/null; then \
	    gtk-update-icon-cache -q -t -f "$(PREFIX)/share/icons/hicolor" || true; fi; \
	fi

# The Debian package, into $(BUILD).
package: build
	cmake --build $(BUILD) --target package

run: build
	scripts/run-main $(BUILD)

bench: build
	scripts/install-deps --bench
	scripts/run-bench $(BUILD)

# Every reader of outside files under libFuzzer, FUZZ_SECONDS each (default
# 60). Installs clang and libFuzzer when missing; fails only on a crash.
fuzz:
	scripts/install-deps --fuzz || echo "make fuzz: clang and libFuzzer could not be installed"
	scripts/run-fuzz

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) build-fuzz
