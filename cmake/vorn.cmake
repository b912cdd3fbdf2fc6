# Helpers shared by the subsystem folders.
include(${CMAKE_CURRENT_LIST_DIR}/stage.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)

# A build with the thread sanitizer, of the preprocessor's test of readers
# on threads (target vorn_cpp_threads_tests) and what it links; the rest of
# the tree is not meant to be built there.
option(VORN_TSAN "Build with ThreadSanitizer (for the target vorn_cpp_threads_tests)" OFF)
if(VORN_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
#
# vorn_library(<name> [RECURSE] [SOURCES <file>...] [EXCLUDE <file>...]
#              [DEPS <lib>...] [TEST_DEPS <lib>...])
#   One static library from every *.cc of the calling folder that is neither a
#   test (*_test.cc) nor a program entry (*_main.cc); with RECURSE, of its
#   subfolders too.  Its tests (*_test.cc) form one GoogleTest executable
#   <name>_tests.  A folder that makes two libraries names the files of the
#   smaller one with SOURCES (it then has no tests of its own: the folder's
#   other library, which links it, runs them) and leaves them out of the
#   other one with EXCLUDE.
function(vorn_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "SOURCES;EXCLUDE;DEPS;TEST_DEPS" ${ARGN})
  set(glob GLOB)
  if(ARG_RECURSE)
    set(glob GLOB_RECURSE)
  endif()
  if(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/" OUTPUT_VARIABLE srcs)
  else()
    file(${glob} srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cc")
    list(FILTER srcs EXCLUDE REGEX "(_test|_main)\\.cc$")
    # Fuzz targets' harnesses (fuzz/ folders) are programs of their own.
    list(FILTER srcs EXCLUDE REGEX "/fuzz/[^/]*\\.cc$")
    if(ARG_EXCLUDE)
      list(TRANSFORM ARG_EXCLUDE PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
      list(REMOVE_ITEM srcs ${ARG_EXCLUDE})
    endif()
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VORN_LIBRARIES ${name})
  if(VORN_BUILD_TESTS AND NOT ARG_SOURCES)
    file(${glob} tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc")
    if(tests)
      add_executable(${name}_tests ${tests})
      set_target_properties(${name}_tests PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} vorn_test_support GTest::gtest GTest::gmock GTest::gtest_main)
      # The source tree, for tests that read its fixtures (__FILE__ may be
      # relative to the build directory when the compiler runs under ccache).
      target_compile_definitions(${name}_tests PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
      gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "VORN_STAGE_DIR=${VORN_STAGE_DIR}")
    endif()
  endif()
endfunction()

# vorn_program(<name> <entry.cc> LIBS <lib>...)
#   A program of the tool set, staged into build/stage/bin and installed into
#   <prefix>/bin, under its own name and the name companions look for
#   ("mipsel-linux-qob-<name>-14", see cmake/stage.cmake).  The programs are
#   linked statically, C library included: start-up then maps no shared
#   object and relocates nothing, which is most of what a short run costs.
#   Sanitizer builds link dynamically, as their run times need.
function(vorn_program name entry)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${entry})
  # Every program starts the compiler support libraries first.
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vorn_diagnostics)
  if(NOT VORN_SANITIZE)
    target_link_options(${name} PRIVATE -static)
  endif()
  vorn_install_program(${name})
  vorn_stage_alias(${name} "${VORN_TOOL_PREFIX}${name}${VORN_TOOL_SUFFIX}")
endfunction()

# vorn_demo_needs(<target>...): targets that `make demo` builds (target
# demo_programs: what the demo runs, that is vornmake with the binder and
# the link driver it starts, the stand-in and its run time), none of the
# other programs, tests or benchmarks.
function(vorn_demo_needs)
  set_property(GLOBAL APPEND PROPERTY VORN_DEMO_TARGETS ${ARGN})
endfunction()
function(vorn_define_demo_target)
  get_property(targets GLOBAL PROPERTY VORN_DEMO_TARGETS)
  add_custom_target(demo_programs)
  add_dependencies(demo_programs ${targets})
endfunction()
cmake_language(DEFER CALL vorn_define_demo_target)

# vorn_all_libraries(<var>): every subsystem library built so far, as one link
# group (for benchmarks and end-to-end helpers that reach across subsystems).
function(vorn_all_libraries var)
  get_property(libs GLOBAL PROPERTY VORN_LIBRARIES)
  list(JOIN libs "," joined)
  set(${var} "$<LINK_GROUP:RESCAN,${joined}>" PARENT_SCOPE)
endfunction()

# vorn_relative_file_names(<target>...)
#   The code of the targets, and of what links them, names its source files
#   relative to the source root in __FILE__, however the compiler was handed
#   the file (an absolute path, or one relative to the build tree as ccache
#   makes it): the compiler libraries' internal errors compare such names.
function(vorn_relative_file_names)
  file(RELATIVE_PATH source_from_build "${CMAKE_BINARY_DIR}" "${CMAKE_SOURCE_DIR}")
  foreach(target ${ARGN})
    target_compile_options(${target} PUBLIC
      "-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/="
      "-fmacro-prefix-map=${source_from_build}/=")
  endforeach()
endfunction()
