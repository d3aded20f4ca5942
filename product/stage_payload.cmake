# Copies the sample product's files into a staging folder and writes a stamp file.
# Run with cmake -P and:
#   -DOUT_DIR=<folder> -DSTAMP=<file> -DLIST_FILE=<file of "<source>|<relative path>" lines>
# Files already in the folder that are not listed are removed, so a variant without a file
# really lacks it; unchanged files keep their time stamps.
cmake_minimum_required(VERSION 3.21)
file(MAKE_DIRECTORY ${OUT_DIR})
file(STRINGS ${LIST_FILE} pairs)
set(wanted)
foreach(pair IN LISTS pairs)
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 relative)
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "stage_payload: ${source} does not exist")
  endif()
  get_filename_component(folder "${OUT_DIR}/${relative}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${OUT_DIR}/${relative}" ONLY_IF_DIFFERENT)
  list(APPEND wanted "${relative}")
endforeach()
file(GLOB_RECURSE present RELATIVE ${OUT_DIR} ${OUT_DIR}/*)
foreach(relative IN LISTS present)
  if(NOT relative IN_LIST wanted)
    file(REMOVE "${OUT_DIR}/${relative}")
  endif()
endforeach()
file(TOUCH ${STAMP})
