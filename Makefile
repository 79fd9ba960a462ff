# The two commands of the README, and a few conveniences. Everything builds with CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
DATA_DIR   ?= $(BUILD)/data

.PHONY: all deps build run test test-plain test-asan bench fuzz clean

all: build

# What a fresh Debian machine lacks is installed first (as root), or named.
BUILD_DEPS := cmake g++ libgtest-dev
TEST_DEPS  := tmux procps
BENCH_DEPS := libsqlite3-dev
deps:
	@scripts/ensure-deps $(BUILD_DEPS)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and runs it in this terminal on its shipped default data.
run: build
	mkdir -p $(DATA_DIR)
	cd $(DATA_DIR) && ../bin/tarno

# Builds and runs every test: once as built, once under AddressSanitizer and UBSan.
test: test-plain test-asan

test-plain: build
	@scripts/ensure-deps $(TEST_DEPS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTARNO_SANITIZE=ON -DTARNO_BUILD_BENCH=OFF

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The engine benchmark compares with SQLite, so only it needs SQLite's development files;
# configuring again picks them up when they came after the first configure.
BENCHES ?= presenter windows engine
bench: build
	@scripts/ensure-deps $(BENCH_DEPS)
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(addsuffix _bench,$(BENCHES))
	for b in $(BENCHES); do $(BUILD)/bin/$${b}_bench || exit 1; done

# Builds the fuzz targets with clang and gives each a short run over its seed corpus.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZERS ?= key_decoder key_script terminfo number_parse window_ops engine_files window_file \
           journal_recovery
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTARNO_BUILD_FUZZ=ON -DTARNO_BUILD_TESTS=OFF -DTARNO_BUILD_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addsuffix _fuzzer,$(FUZZERS))
	for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f && \
	  $(FUZZ_BUILD)/bin/$${f}_fuzzer -max_total_time=$(FUZZ_SECONDS) \
	    $(FUZZ_BUILD)/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
