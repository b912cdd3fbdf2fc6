# Regenerates the tree tables into a scratch directory and compares them with
# the committed copies: -DPYTHON=... -DSOURCE_DIR=<repo> -DSCRATCH=<dir>.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
execute_process(
  COMMAND "${PYTHON}" "${SOURCE_DIR}/scripts/gen_tree_tables.py"
          "${SOURCE_DIR}/tree/gen" "${SCRATCH}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed")
endif()
foreach(file tree_tables.h tree_tables.cc node_tests.inc entity_tests.inc tree_fields.def)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH}/${file}" "${SOURCE_DIR}/tree/${file}"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "tree/${file} differs from what scripts/gen_tree_tables.py writes")
  endif()
endforeach()
