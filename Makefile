# The two commands of the README, and a few conveniences. Everything builds with CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
DATA_DIR   ?= $(BUILD)/data

# The nested makes of the CMake build print no Entering/Leaving directory lines; a
# recipe's pipe fails when any of its commands fails.
MAKEFLAGS += --no-print-directory
SHELL := bash
.SHELLFLAGS := -o pipefail -c
# Builds the targets named after it (all when none), without a line per up-to-date target:
# a build with nothing to do says nothing.
CMAKE_BUILD = cmake --build $(1) -j $(JOBS) $(2) | sed -u '/^\[ *[0-9]*%\] Built target /d'

.PHONY: all deps build build-asan run install deb test test-plain test-asan bench fuzz clean

all: build

# What a fresh Debian machine lacks is installed first (as root), or named.
BUILD_DEPS := cmake g++ libgtest-dev
TEST_DEPS  := tmux procps groff-base dpkg-dev file
BENCH_DEPS := libsqlite3-dev libncurses-dev
deps:
	@scripts/ensure-deps $(BUILD_DEPS)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	@$(call CMAKE_BUILD,$(BUILD))

# Builds the program with the menu, window, help and manual files it finds beside itself
# and runs it in this terminal on a data folder of its own. A new folder starts with the
# sample loads, brought in by tarno-admin; should that fail, the program still starts, on
# an empty file.
run: deps $(BUILD)/CMakeCache.txt
	@$(call CMAKE_BUILD,$(BUILD),--target tarno tarno_resources tarno-admin)
	@mkdir -p $(DATA_DIR)
	@# Only the shipped default folder starts with the sample loads; a folder of your own
	@# starts empty.
	@$(if $(filter $(abspath $(BUILD)/data),$(abspath $(DATA_DIR))),[ -e $(DATA_DIR)/TARNO1.DAT ] || \
	  $(BUILD)/bin/tarno-admin import resources/sample-loads.csv $(DATA_DIR) || true,true)
	@cd $(DATA_DIR) && $(abspath $(BUILD))/bin/tarno

# Builds what an install needs (not the tests) and installs it under PREFIX: the programs
# in bin/, their menu, window, help and manual files in share/tarno/, the man pages in
# share/man/man1/, the documentation in share/doc/tarno/. All the files or none: a
# PREFIX that cannot be written is named and nothing is installed.
PREFIX ?= /usr/local
install: deps $(BUILD)/CMakeCache.txt
	@$(call CMAKE_BUILD,$(BUILD),--target tarno_installable)
	@scripts/install $(BUILD) $(PREFIX)

# The Debian package of the build, $(BUILD)/package/tarno_VERSION_ARCH.deb, checked by
# lintian (an error fails the target). Install it with apt install ./build/package/tarno_*.deb.
PACKAGE_DEPS := dpkg-dev file lintian
deb: build
	@scripts/ensure-deps $(PACKAGE_DEPS)
	@cd $(BUILD) && cpack -G DEB | { grep -v '^CPack: - [IR]' || true; }
	lintian --fail-on error $(BUILD)/package/tarno_*.deb 2>&1 | { grep -v 'root privileges' || true; }

# Builds and runs every test: once as built, once under AddressSanitizer and UBSan. The
# last line is the verdict over both.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
test: build build-asan
	@scripts/ensure-deps $(TEST_DEPS)
	@$(SANITIZER_ENV) scripts/run-tests $(JOBS) plain=$(BUILD) sanitizers=$(ASAN_BUILD)

test-plain: build
	@scripts/ensure-deps $(TEST_DEPS)
	@scripts/run-tests $(JOBS) plain=$(BUILD)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARNO_SANITIZE=ON -DTARNO_BUILD_BENCH=OFF

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	@$(call CMAKE_BUILD,$(ASAN_BUILD))

test-asan: build-asan
	@scripts/ensure-deps $(TEST_DEPS)
	@$(SANITIZER_ENV) scripts/run-tests $(JOBS) sanitizers=$(ASAN_BUILD)

# The engine benchmark compares with SQLite and the presenter benchmark with ncursesw, so only
# they need those development files;
# configuring again picks them up when they came after the first configure.
BENCHES ?= presenter windows engine app idle admin
bench: build
	@scripts/ensure-deps $(BENCH_DEPS)
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(addsuffix _bench,$(BENCHES))
	for b in $(BENCHES); do $(BUILD)/bin/$${b}_bench || exit 1; done

# Builds the fuzz targets with clang and gives each a short run over its seed corpus. A
# longer run of some: make fuzz FUZZERS="journal_recovery data_folder" FUZZ_SECONDS=600
# (10 minutes each); a finding is written to $(FUZZ_BUILD)/artifacts/<fuzzer>/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZERS ?= key_decoder key_script terminfo number_parse window_ops engine_files window_file \
           manual_file menu_file resource_source journal_recovery admin_text \
           data_folder
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARNO_BUILD_FUZZ=ON -DTARNO_BUILD_TESTS=OFF -DTARNO_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzzer,$(FUZZERS))
	for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f $(FUZZ_BUILD)/artifacts/$$f && \
	  $(FUZZ_BUILD)/bin/$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$f/ \
	    $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
