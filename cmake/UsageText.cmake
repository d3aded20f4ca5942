# cmake -DREADME=<README.md> -DOUTPUT=<usage_text.h>
#       [-DSECTIONS=<section|section>] [-DNAMESPACE=<ns>] [-DNAME=<constant>] -P UsageText.cmake
# Writes a program's /? text from the README's tables of switches and exit codes, so that
# the README is the one description of both: a header with one wide string constant. The
# defaults are the installer's: sections "Switches" and "Exit codes", app::kUsageText.
cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
if(NOT SECTIONS)
  set(SECTIONS "Switches|Exit codes")
endif()
string(REPLACE "|" ";" SECTIONS "${SECTIONS}")
if(NOT NAMESPACE)
  set(NAMESPACE installer)
endif()
if(NOT NAME)
  set(NAME kUsageText)
endif()
file(READ ${README} content)
# One list entry per line; semicolons inside a line are kept apart from the list's own.
string(REPLACE ";" "<semicolon>" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(section "")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.*)$")
    set(section "${CMAKE_MATCH_1}")
    if(section IN_LIST SECTIONS)
      string(APPEND text "${section}:\n")
    endif()
    continue()
  endif()
  if(NOT section IN_LIST SECTIONS)
    continue()
  endif()
  if(NOT line MATCHES "^\\|" OR line MATCHES "^\\|[- |]*$")
    continue()
  endif()
  # "| `/Log <path>` | what it does |" -> "  /Log <path>    what it does"
  string(REGEX REPLACE "^\\| *(.*[^ ]) *\\|$" "\\1" row "${line}")
  string(REPLACE "`" "" row "${row}")
  string(FIND "${row}" " | " split)
  string(SUBSTRING "${row}" 0 ${split} first)
  math(EXPR rest_start "${split} + 3")
  string(SUBSTRING "${row}" ${rest_start} -1 rest)
  string(LENGTH "${first}" width)
  set(pad "")
  if(width LESS 28)
    math(EXPR pad_length "28 - ${width}")
    string(REPEAT " " ${pad_length} pad)
  endif()
  string(REPLACE "<semicolon>" ";" rest "${rest}")
  string(APPEND text "  ${first}${pad} ${rest}\n")
endforeach()
string(REPLACE "\\" "\\\\" text "${text}")
string(REPLACE "\"" "\\\"" text "${text}")
string(REPLACE "\n" "\\n\"\n    L\"" text "${text}")
file(WRITE ${OUTPUT} "// Made from README.md by cmake/UsageText.cmake: the switches and exit codes.
#pragma once

namespace ${NAMESPACE} {

inline constexpr const wchar_t* ${NAME} =
    L\"${text}\";

}  // namespace ${NAMESPACE}
")
