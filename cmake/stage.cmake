# The staged install tree.
#
# The build puts every program into ${VORN_STAGE_DIR}/bin (build/stage/bin)
# and the run time under ${VORN_STAGE_RUNTIME_DIR}, laid out exactly as an
# installation is, so that the tools (which find their root from their own
# location) work from the build tree.  `cmake --install` produces the same
# tree under any prefix; nothing in it holds an absolute path, so an
# installed tree can be moved.  The installed programs carry no debugging
# information (it is most of their size) unless VORN_INSTALL_DEBUG_INFO is
# on; `cmake --install --strip` takes their symbol tables out too.
#
# vorn_install_program(<target>)
#   Installs an executable target into <prefix>/bin, without its debugging
#   information unless VORN_INSTALL_DEBUG_INFO is on.
#
# vorn_stage_alias(<target> <alias-name>)
#   A second name of an executable target in bin/: a hard link, in the stage
#   (remade whenever the target is relinked) as in the installation.  Call it
#   in the folder that defines the target, after vorn_install_program.
#
# vorn_stage_files(<subdir> FILES <file>... [READ_ONLY])
#   Copies source files into <stage>/<subdir> at build time (on change) and
#   installs them into <prefix>/<subdir>; READ_ONLY makes both copies
#   read-only, as an installed run time is.
#
# vorn_install_staged_directory(<subdir>)
#   Installs whatever the build leaves in <stage>/<subdir> (for files that
#   the caller's own custom commands generate there), keeping permissions.
#
# Variables: VORN_TOOL_PREFIX ("mipsel-linux-qob-"), VORN_TOOL_SUFFIX ("-14"),
# VORN_RUNTIME_SUBDIR ("lib/zql/mipsel-linux-qob/14") and
# VORN_STAGE_RUNTIME_DIR (its staged path).

set(VORN_TOOL_PREFIX "${VORN_TARGET}-")
set(VORN_TOOL_SUFFIX "-${VORN_VERSION_SUFFIX}")
set(VORN_RUNTIME_SUBDIR "lib/zql/${VORN_TARGET}/${VORN_VERSION_SUFFIX}")
set(VORN_STAGE_RUNTIME_DIR "${VORN_STAGE_DIR}/${VORN_RUNTIME_SUBDIR}")
set(VORN_STAGE_COPY_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/stage_copy.cmake")

option(VORN_INSTALL_DEBUG_INFO "Keep the debugging information in the installed programs" OFF)
# The binutils strip, whatever the compiler: llvm-strip, which a clang build
# would take, refuses the relocations of statically linked programs.
find_program(VORN_STRIP NAMES strip
  DOC "The strip that takes debugging information out of installed programs")
if(NOT VORN_STRIP)
  set(VORN_STRIP "${CMAKE_STRIP}")
endif()

function(vorn_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION bin)
  if(NOT VORN_INSTALL_DEBUG_INFO)
    # Before any second name is linked to the file: strip writes a new file.
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${target}>")
    install(CODE "
      execute_process(COMMAND \"${VORN_STRIP}\" --strip-debug \"${file}\" RESULT_VARIABLE status)
      if(status)
        message(FATAL_ERROR \"could not take the debugging information out of ${file}\")
      endif()")
  endif()
endfunction()

function(vorn_stage_alias target alias)
  set(link "${VORN_STAGE_DIR}/bin/${alias}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rm -f "${link}"
    COMMAND ${CMAKE_COMMAND} -E create_hardlink "$<TARGET_FILE:${target}>" "${link}"
    VERBATIM)
  set(bin "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin")
  install(CODE "
    message(STATUS \"Installing: ${bin}/${alias}\")
    file(REMOVE \"${bin}/${alias}\")
    file(CREATE_LINK \"${bin}/$<TARGET_FILE_NAME:${target}>\" \"${bin}/${alias}\")")
endfunction()

function(vorn_stage_files subdir)
  cmake_parse_arguments(ARG "READ_ONLY" "" "FILES" ${ARGN})
  set(perms OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  if(ARG_READ_ONLY)
    set(perms OWNER_READ GROUP_READ WORLD_READ)
  endif()
  set(outputs)
  foreach(file ${ARG_FILES})
    get_filename_component(src "${file}" ABSOLUTE)
    get_filename_component(base "${file}" NAME)
    set(out "${VORN_STAGE_DIR}/${subdir}/${base}")
    add_custom_command(OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DSRC=${src} -DDST=${out} -DREAD_ONLY=${ARG_READ_ONLY}
              -P "${VORN_STAGE_COPY_SCRIPT}"
      DEPENDS "${src}" "${VORN_STAGE_COPY_SCRIPT}"
      VERBATIM)
    list(APPEND outputs "${out}")
    install(FILES "${src}" DESTINATION "${subdir}" PERMISSIONS ${perms})
  endforeach()
  string(MAKE_C_IDENTIFIER "stage_${subdir}" name)
  if(TARGET ${name})
    string(MD5 hash "${ARG_FILES}")
    string(SUBSTRING "${hash}" 0 8 hash)
    set(name "${name}_${hash}")
  endif()
  add_custom_target(${name} ALL DEPENDS ${outputs})
endfunction()

function(vorn_install_staged_directory subdir)
  install(DIRECTORY "${VORN_STAGE_DIR}/${subdir}/" DESTINATION "${subdir}"
          USE_SOURCE_PERMISSIONS)
endfunction()
