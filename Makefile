# Two commands for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and starts the player
#   make test  installs what is missing, builds, and runs every test
BUILD ?= build
# The build's progress and errors, without the directory chatter of the
# makes that CMake's build runs below this one (they inherit the flag).
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench clean sanitized-build test-sanitized fuzz soak mutants install uninstall deb

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only what it starts, the player and the demo tune it plays, so that
# the window comes without waiting for the tests to build; `make test` builds
# those.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target zelvora-player demo_tune
	@scripts/run-player $(BUILD)/zelvora-player $(BUILD)/demo/zelvora-demo.mid

# CTest shows a binary whose cases all skipped as skipped, but says nothing of
# skipped cases beside passing ones, nor why any case skipped: the list after
# the run does.
test: build
	@status=0; (cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	tests/skipped-tests $(BUILD); exit $$status

# The whole test suite again, built by clang under AddressSanitizer (with
# LeakSanitizer) and UndefinedBehaviorSanitizer, in a folder of its own.
# Every process writes its reports to a file under $(SAN_LOGS), players that
# the tests start included, and any report there fails the run, even when the
# test that started that player passed.
SAN_BUILD ?= build-asan
SAN_LOGS = $(abspath $(SAN_BUILD))/sanitizer-logs
SAN_COMMON = halt_on_error=1:print_stacktrace=1:log_path=$(SAN_LOGS)/report:log_exe_name=1
# GLib's slice allocator keeps small objects (GStreamer's messages, events and
# queries among them) in pages it still points to, where the leak checker
# sees every one of them as reachable; G_SLICE=always-malloc gives each its
# own block, so that a lost one is reported.
SAN_ENV = \
  G_SLICE=always-malloc \
  ASAN_OPTIONS=$(SAN_COMMON):detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=12:check_initialization_order=1 \
  UBSAN_OPTIONS=$(SAN_COMMON) \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
# How long each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

sanitized-build: setup
	@cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DZELVORA_SANITIZE=ON >/dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS)

test-sanitized: sanitized-build
	@rm -rf $(SAN_LOGS) && mkdir -p $(SAN_LOGS)
	@status=0; (cd $(SAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j $(JOBS)) || status=1; \
	tests/skipped-tests $(SAN_BUILD); \
	for report in $(SAN_LOGS)/*; do \
	  [ -f "$$report" ] || continue; \
	  echo "=== sanitizer report $$report"; cat "$$report"; status=1; \
	done; exit $$status

# Each fuzz target for FUZZ_SECONDS from a copy of its seed corpus; a crashing
# input is kept under $(SAN_BUILD)/fuzz-run/.
fuzz: sanitized-build
	@tests/fuzz/run-fuzzers $(SAN_BUILD) $(FUZZ_SECONDS)

# The benchmarks also need the players ours is compared with; scripts/setup
# installs those only when BENCH is set, so `make test` and CI never do.
bench: export BENCH = 1
bench: build
	@bench/run $(BUILD)

# Ten minutes of random play with the effects on, watching the player's
# memory; too long for `make bench`.
soak: build
	@$(BUILD)/bench/soak/bench_soak

# COUNT damaged media made from the test media of every format by a seeded
# mutator, each played on the real media device in a child process; the
# report of crashes, hangs and stuck CPU or memory is written to
# $(BUILD)/mutants-SEED/report.md, next to every mutant and its log. Runs at
# the lowest priority, as it takes half an hour of a shared machine; a
# random seed when SEED is not given (the run prints it).
SEED ?=
COUNT ?= 300
mutants: export MUTANTS = 1
mutants: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bench_mutants
	@nice -n 19 $(BUILD)/bench/mutants/bench_mutants --count $(COUNT) \
	  $(if $(SEED),--seed $(SEED) --out $(BUILD)/mutants-$(SEED),--out $(BUILD)/mutants-latest)

# Installs the player for the current user as a desktop program: the program
# folder, a launcher, the menu entry and the icons under PREFIX. The manifest
# is kept under its own name, since the install test in `make test` installs
# from the same build folder into a scratch home.
PREFIX ?= $(HOME)/.local
install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)"
	@cp $(BUILD)/install_manifest.txt $(BUILD)/installed-files.txt

uninstall:
	@cmake -DMANIFEST=$(abspath $(BUILD))/installed-files.txt -P desktop/Uninstall.cmake

# The Debian package, $(BUILD)/zelvora-player_<version>_<arch>.deb, for
# `sudo apt-get install ./$(BUILD)/zelvora-player_..._amd64.deb`.
deb: build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
