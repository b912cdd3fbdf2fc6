# Front door of the build.  See README.md.
BUILD     ?= build
ASAN_BUILD ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 4)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build test demo bench sanitize clean fuzz fuzz-decoders

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@ln -sf $(BUILD)/compile_commands.json compile_commands.json

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	@sh scripts/demo.sh $(BUILD)

bench: build
	@sh scripts/bench.sh $(BUILD)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON

sanitize: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The library-file reader's fuzz target (clang with libFuzzer only): the
# reader compiled by clang with the fuzzer and sanitizers, linked with the
# core library of the ordinary build, run for FUZZ_SECONDS over a temporary
# copy of its seeds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SOURCES := libinfo/fuzz/ali_fuzz.cc libinfo/ali.cc libinfo/ali_scan.cc \
  libinfo/ali_invocation.cc libinfo/ali_restrictions.cc libinfo/butil.cc
fuzz: build fuzz-decoders
	@mkdir -p $(FUZZ_BUILD)
	clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
	  -include libinfo/fuzz/source_location_shim.h -I. -I$(BUILD)/generated $(FUZZ_SOURCES) $(BUILD)/core/libvorn_core.a -o $(FUZZ_BUILD)/ali_fuzz
	@corpus=$$(mktemp -d) && cp libinfo/fuzz/seeds/* $$corpus/ && \
	  $(FUZZ_BUILD)/ali_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -artifact_prefix=$(FUZZ_BUILD)/ \
	    -rss_limit_mb=2048 -print_final_stats=1 $$corpus; status=$$?; rm -rf $$corpus; exit $$status

# The fuzz targets of the stack-trace library's decoders, one for each
# format, each run for DECODER_FUZZ_SECONDS over a temporary copy of its
# seeds (tests/fuzz; without libFuzzer the tests replay the seeds).
DECODER_FUZZ_SECONDS ?= 30
DECODER_SOURCES := compiler/diagnostics/stack-trace/inflate.cc \
  compiler/diagnostics/stack-trace/zstd_decode.cc compiler/diagnostics/stack-trace/xz_decode.cc
fuzz-decoders:
	@mkdir -p $(FUZZ_BUILD)
	@set -e; number=0; for format in zlib zstd xz; do \
	  number=$$((number + 1)); \
	  clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
	    -DDECOMPRESS_FORMAT=$$number -I. tests/fuzz/decompress_fuzz.cc $(DECODER_SOURCES) \
	    -o $(FUZZ_BUILD)/decompress_fuzz_$$format; \
	  corpus=$$(mktemp -d); cp tests/fuzz/seeds/$$format/* $$corpus/; \
	  status=0; $(FUZZ_BUILD)/decompress_fuzz_$$format -max_total_time=$(DECODER_FUZZ_SECONDS) \
	    -timeout=10 -rss_limit_mb=2048 -artifact_prefix=$(FUZZ_BUILD)/$$format- \
	    -print_final_stats=1 $$corpus || status=$$?; \
	  rm -rf $$corpus; [ $$status = 0 ] || exit $$status; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) compile_commands.json
