# Writes the files PARTS (a list) one after the other into OUT, each ending with a line end.
# Run with cmake -P and -DOUT=<file> -DPARTS=<file;file...>.
set(text "")
foreach(part IN LISTS PARTS)
  file(READ ${part} content)
  string(APPEND text "${content}")
  if(NOT content MATCHES "\n$")
    string(APPEND text "\n")
  endif()
endforeach()
file(WRITE ${OUT} "${text}")
