# cmake -DSRC=<file> -DDST=<file> [-DREAD_ONLY=TRUE] -P stage_copy.cmake
# Copies one file into the staged tree, replacing a read-only copy.
get_filename_component(dir "${DST}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(REMOVE "${DST}")
file(COPY_FILE "${SRC}" "${DST}")
if(READ_ONLY)
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
else()
  file(CHMOD "${DST}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
