# Fuzz targets of the readers of outside input.
#
# With VORN_FUZZ (a clang build with libFuzzer), every library is compiled
# with the fuzzer's coverage and the address and undefined-behaviour
# sanitizers, and each fuzz target is a libFuzzer program in <build>/fuzz,
# listed with its seeds in <build>/fuzz/targets.txt (scripts/fuzz.sh runs
# them; target vorn_fuzz_targets builds them).  In every build with tests,
# the same target function is linked with a small replay program
# (tests/fuzz/fuzz_replay_main.cc) that runs each seed once, as the ctest
# test fuzz_<name>_seeds.
#
# vorn_fuzz_target(<name> <source> SEEDS <dir> LIBS <lib>...)
#   <source> defines LLVMFuzzerTestOneInput; <dir> (beside the calling
#   CMakeLists) holds its seeds.
option(VORN_FUZZ "Build the fuzz targets with clang's libFuzzer and the sanitizers" OFF)
if(VORN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # A standard library whose <source_location> needs a newer compiler
  # built-in than this clang has: the fuzz build takes a minimal one.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles(
    "#include <source_location>\nint main() { return static_cast<int>(std::source_location::current().line()) - 2; }"
    VORN_HAS_SOURCE_LOCATION)
  if(NOT VORN_HAS_SOURCE_LOCATION)
    add_compile_options(-include "${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/source_location_shim.h")
  endif()
  add_custom_target(vorn_fuzz_targets)
  file(WRITE "${CMAKE_BINARY_DIR}/fuzz/targets.txt" "")
endif()

function(vorn_fuzz_target name source)
  cmake_parse_arguments(ARG "" "SEEDS" "LIBS" ${ARGN})
  set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SEEDS}")
  if(VORN_FUZZ)
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    add_dependencies(vorn_fuzz_targets ${name})
    file(APPEND "${CMAKE_BINARY_DIR}/fuzz/targets.txt" "${name} ${seeds}\n")
  endif()
  if(VORN_BUILD_TESTS)
    add_executable(${name}_replay ${source} "${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_replay_main.cc")
    target_link_libraries(${name}_replay PRIVATE ${ARG_LIBS})
    set_target_properties(${name}_replay PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    add_test(NAME fuzz_${name}_seeds COMMAND ${name}_replay "${seeds}")
  endif()
endfunction()
