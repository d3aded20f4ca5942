# cmake -DPAYLOAD_DIR=<folder> [-DEXTRA_FILES=<file>;...] -DSCRIPT=<uninstall.lua> -DOUTPUT=<out.lua>
#       -DENTRYNAMES=<entrynames tool> -P UninstallFileList.cmake
# Writes the uninstall script with the list of the payload's files before it, as the Lua
# table installed_files (paths relative to the install folder, backslashes), so that the
# uninstall removes exactly the files the install unpacked. EXTRA_FILES are the files the
# build packs at the payload's top level besides the folder's (the bundled uninstaller).
# Rewritten only when it changes. A name that extraction refuses (one that could reach
# outside the install folder: "..", a colon, a device name, a backslash inside a file's
# name here) fails the build: the uninstall would delete whatever it names.
file(GLOB_RECURSE files RELATIVE ${PAYLOAD_DIR} ${PAYLOAD_DIR}/*)
foreach(extra IN LISTS EXTRA_FILES)
  get_filename_component(extra_name "${extra}" NAME)
  list(APPEND files "${extra_name}")
endforeach()
list(SORT files)
set(names_file "${OUTPUT}.names")
string(REPLACE ";" "\n" names_text "${files}")
file(WRITE "${names_file}" "${names_text}\n")
execute_process(COMMAND "${ENTRYNAMES}" "${names_file}" RESULT_VARIABLE names_result
                OUTPUT_VARIABLE refused ERROR_VARIABLE names_error)
if(NOT names_result EQUAL 0)
  message(FATAL_ERROR "payload file names that extraction refuses, in ${PAYLOAD_DIR}:\n${refused}${names_error}")
endif()
set(text "-- Written by the build: the payload's files, relative to the install folder.\ninstalled_files = {\n")
foreach(relative IN LISTS files)
  string(REPLACE "\\" "\\\\" relative "${relative}")
  string(REPLACE "\"" "\\\"" relative "${relative}")
  string(REPLACE "/" "\\\\" relative "${relative}")
  string(APPEND text "  \"${relative}\",\n")
endforeach()
string(APPEND text "}\n")
file(READ ${SCRIPT} script)
string(APPEND text "${script}")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
