# One-command set-up: `make check` on a fresh Debian machine, `make demo` to try it.
BUILD      ?= build
ASAN_BUILD ?= build-asan
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
DEB_PACKAGES = g++ cmake make libgtest-dev libgmock-dev libncurses-dev tmux locales groff-base man-db

.PHONY: all deps configure build test asan check demo install bench clean format man-check

all: build

# Installs only what is missing, and only when we may (root); otherwise says what is missing.
deps:
	@missing=""; for p in $(DEB_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	  else \
	    echo "Missing Debian packages:$$missing (run 'make deps' as root, or install them)"; exit 1; \
	  fi; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

check: test asan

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
	rm -rf $(BUILD) $(ASAN_BUILD)
