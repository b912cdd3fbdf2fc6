# Front door of the build.  See README.md.
BUILD     ?= build
ASAN_BUILD ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 4)
GENERATOR  = $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
# Warnings are errors in the builds made here (and so in CI); WERROR=OFF
# when a new compiler warns of something new.
WERROR    ?= ON
# Every build first installs the packages it needs (scripts/setup.sh: as
# root through apt-get; without root it names what is missing and stops).
# SETUP=true leaves that out.
SETUP     ?= sh scripts/setup.sh

.PHONY: all setup build test demo bench sanitize tsan clang clean fuzz

all: build

setup:
	@$(SETUP)

# The main build's debugging information is the line tables and the
# functions, inlined ones too (-g1): what backtraces, the symbolizer's own
# tests and memcheck read, at a fifth less compile time than all of it.
$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_WERROR=$(WERROR) \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

# The tests of build $(1): each run ends with the reason of every test that
# skipped (ctest only says that it did), and fails as ctest did.
run_tests = status=0; ctest --test-dir $(1) --output-on-failure -j $(JOBS) || status=$$?; \
  sh scripts/test_skips.sh $(1); exit $$status

test: build
	@$(call run_tests,$(BUILD))

# The demo builds only what it runs (target demo_programs): vornmake, the
# binder and the link driver it starts, the stand-in and its run time; none
# of the other programs, tests and benchmarks.
demo: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target demo_programs
	@sh scripts/demo.sh $(BUILD)

bench: build
	@sh scripts/bench.sh $(BUILD)

$(ASAN_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_WERROR=$(WERROR)

sanitize: setup $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1; \
	  $(call run_tests,$(ASAN_BUILD))
	$(MAKE) tsan SETUP=true

# The preprocessor's test of readers on two threads, alone, under
# ThreadSanitizer, in a build of its own.
TSAN_BUILD ?= build-tsan
$(TSAN_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(TSAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON -DVORN_WERROR=$(WERROR)

tsan: setup $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target vorn_cpp_threads_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/vorn_cpp_threads_tests

# The same tree built and tested with clang.  Its debugging information is
# of version 4, which the memory checker the start-up test runs reads.
CLANG_BUILD ?= build-clang
$(CLANG_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(CLANG_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORN_WERROR=$(WERROR) \
	  -DCMAKE_C_FLAGS=-gdwarf-4 -DCMAKE_CXX_FLAGS=-gdwarf-4

clang: setup $(CLANG_BUILD)/CMakeCache.txt
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	@$(call run_tests,$(CLANG_BUILD))

# The twelve fuzz targets of the readers of outside input (cmake/fuzz.cmake;
# README.md names them), built with clang, libFuzzer and the sanitizers in a
# build of their own, warnings as errors, each run for FUZZ_SECONDS over a
# temporary copy of its seeds.  The tests of every build replay the seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
$(FUZZ_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(FUZZ_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORN_WERROR=$(WERROR) \
	  -DVORN_FUZZ=ON -DVORN_BUILD_TESTS=OFF
fuzz: setup $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vorn_fuzz_targets
	@sh scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) compile_commands.json
