# cmake -DREADME=<README.md> -DOUTPUT=<usage_text.h> -P UsageText.cmake
# Writes the installer's /? text from the README's tables of switches and exit codes, so
# that the README is the one description of both: a header with kUsageText, a wide string.
file(READ ${README} content)
# One list entry per line; semicolons inside a line are kept apart from the list's own.
string(REPLACE ";" "<semicolon>" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
set(section "")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.*)$")
    set(section "${CMAKE_MATCH_1}")
    if(section STREQUAL "Switches" OR section STREQUAL "Exit codes")
      string(APPEND text "${section}:\n")
    endif()
    continue()
  endif()
  if(NOT (section STREQUAL "Switches" OR section STREQUAL "Exit codes"))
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

namespace app {

inline constexpr const wchar_t* kUsageText =
    L\"${text}\";

}  // namespace app
")
