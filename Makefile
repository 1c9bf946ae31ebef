# One-command set-up: `make check` on a fresh Debian machine, `make demo` to try it.
BUILD         ?= build
ASAN_BUILD    ?= build-asan
RELEASE_BUILD ?= build-release
CLANG_BUILD   ?= build-clang
PREFIX        ?= /usr/local
JOBS          ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES   = g++ cmake make libgtest-dev libgmock-dev libncurses-dev tmux locales groff-base man-db
# Only `make check` uses these; without them it leaves out the build that needs them.
CHECK_PACKAGES = clang

# Warnings are errors in our own builds (`make check`, so CI), never by default: a user's
# newer compiler may warn where ours does not. Empty keeps what the build directory has.
WERROR ?=
werror_flag = $(if $(WERROR),-DKORVEX_WERROR=$(WERROR))

.PHONY: all deps configure build test asan release clang check demo install bench clean format man-check
# The stages of `make check` share the machine's cores and the terminal suites time keys:
# one at a time, each building and testing with $(JOBS) jobs.
.NOTPARALLEL:

all: build

# Installs only what is missing, and only when we may (root); otherwise says what is missing.
deps:
	@missing=""; optional=""; for p in $(DEB_PACKAGES) $(OPTIONAL_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' && continue; \
	  case " $(OPTIONAL_PACKAGES) " in *" $$p "*) optional="$$optional $$p";; *) missing="$$missing $$p";; esac; \
	done; \
	if [ -n "$$missing$$optional" ] && [ "$$(id -u)" = 0 ]; then \
	  echo "Installing:$$missing$$optional"; \
	  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing $$optional; \
	elif [ -n "$$missing" ]; then \
	  echo "Missing Debian packages:$$missing (run 'make deps' as root, or install them)"; exit 1; \
	elif [ -n "$$optional" ]; then \
	  echo "Not installed:$$optional (the checks that need them are left out)"; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(werror_flag)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON $(werror_flag)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# What a user's `cmake -DCMAKE_BUILD_TYPE=Release` gets: -O3, which warns where -O2 does not.
release: deps
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release $(werror_flag)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure -j $(JOBS)

# The same with clang, when it is installed.
clang: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  set -e; \
	  cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ $(werror_flag); \
	  cmake --build $(CLANG_BUILD) -j $(JOBS); \
	  ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS); \
	else \
	  echo "clang++ is not installed: the clang build is left out"; \
	fi

# The normal build, the sanitizer build, the Release build and the clang build, each with its
# whole suite, warnings as errors.
check: WERROR = ON
check: OPTIONAL_PACKAGES = $(CHECK_PACKAGES)
check: test asan release clang

# The manual pages render without a warning and install; also part of test.
man-check: configure
	ctest --test-dir $(BUILD) --output-on-failure -R '^man_pages_'

demo: build
	rm -rf $(BUILD)/demo
	$(BUILD)/make_demo_tree $(BUILD)/demo $(CURDIR)/data
	cp $(BUILD)/KORVEX.HLP $(BUILD)/demo/
	cd $(BUILD)/demo && KORVEX_DRIVE_C=$(CURDIR)/$(BUILD)/demo ../korvex $(DEMO_ARGS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: build
	$(BUILD)/bench_update

format:
	find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(CLANG_BUILD)
