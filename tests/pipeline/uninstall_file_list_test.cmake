# cmake -DLIST_SCRIPT=<UninstallFileList.cmake> -DENTRYNAMES=<tool> -DWORK=<folder> -P uninstall_file_list_test.cmake
# The build's uninstall file list takes what extraction takes and fails the build on each
# name extraction refuses (the uninstall deletes every listed name inside the install
# folder). Each case is a payload folder made here with one such file.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/uninstall.lua" "-- the script\n")
set(failures "")

function(list_payload case_name result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DPAYLOAD_DIR=${WORK}/${case_name} -DSCRIPT=${WORK}/uninstall.lua
                          -DOUTPUT=${WORK}/${case_name}.lua -DENTRYNAMES=${ENTRYNAMES} -P ${LIST_SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

# Names extraction takes, a '%' and characters outside ASCII among them: listed.
file(WRITE "${WORK}/good/bin/a b.txt" "x")
file(WRITE "${WORK}/good/%X%" "x")
file(WRITE "${WORK}/good/安装/x..y.dll" "x")
file(WRITE "${WORK}/good/NULL.txt" "x")
file(WRITE "${WORK}/good/COM10" "x")
list_payload(good result out)
if(NOT result EQUAL 0)
  string(APPEND failures "names extraction takes were refused: ${out}\n")
else()
  file(READ "${WORK}/good.lua" listed)
  foreach(entry [["bin\\a b.txt"]] [["%X%"]] [["安装\\x..y.dll"]] [["NULL.txt"]] [["COM10"]])
    string(FIND "${listed}" "${entry}" at)
    if(at EQUAL -1)
      string(APPEND failures "${entry} not listed in:\n${listed}\n")
    endif()
  endforeach()
endif()

# Names extraction refuses (the file name on the build machine may hold a backslash, which
# Windows reads as a separator): the build fails, naming the file, and writes no list.
set(case_number 0)
foreach(name [[..\victim]] [[sub\..\..\victim]] "a:stream" "NUL.txt" "com1 .log" "dir/CON" "dir/.../x" "dir/. ./x"
             [[lpt²]] [[CONOUT$]])
  math(EXPR case_number "${case_number} + 1")
  set(case_name "bad${case_number}")
  file(WRITE "${WORK}/${case_name}/${name}" "x")
  list_payload(${case_name} result out)
  if(result EQUAL 0)
    string(APPEND failures "\"${name}\" was listed\n")
  elseif(NOT out MATCHES "payload file names that extraction refuses")
    string(APPEND failures "\"${name}\": not refused for its name: ${out}\n")
  elseif(EXISTS "${WORK}/${case_name}.lua")
    string(APPEND failures "\"${name}\": a list was written all the same\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "uninstall file list: every case as expected")
