# Reproducible builds: the same sources, settings, skin and payload give the same bytes,
# whichever folder the trees are in, whenever the build runs and whatever the files' own
# times. The build's one clock is INSTALLER_SOURCE_DATE_EPOCH: SOURCE_DATE_EPOCH from the
# environment at configure time, else the time of the source tree's last commit, else
# 1980-01-01 (the first time a ZIP entry can hold). It stamps the entries of the skin
# package and the payload archive and the signing time; PE headers carry no time at all.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(epoch "")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
      set(epoch "")
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch 315532800)
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not \"${epoch}\"")
endif()
set(INSTALLER_SOURCE_DATE_EPOCH ${epoch} CACHE INTERNAL "the build's one clock")

# Paths compiled into the code (__FILE__ in log records and failure reports) are relative to
# the source or build tree.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
# A PE time stamp of 0 instead of the link's time.
add_link_options(-Wl,--no-insert-timestamp)
