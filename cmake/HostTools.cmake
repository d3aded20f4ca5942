# Builds the build-machine tools (tools/host) with the host compiler, against the host Lua
# from the dependency cache, as an external project of the cross build.
include(ExternalProject)
set(HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/host
  BINARY_DIR ${HOST_TOOLS_DIR}
  CMAKE_ARGS -DCMAKE_PREFIX_PATH=${DEPS_PREFIXES_host} -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_TOOLCHAIN_FILE= -DCMAKE_CXX_COMPILER=g++
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${HOST_TOOLS_DIR}/luachunk ${HOST_TOOLS_DIR}/swaphead ${HOST_TOOLS_DIR}/entrynames)
set(LUACHUNK_EXECUTABLE ${HOST_TOOLS_DIR}/luachunk)
set(SWAPHEAD_EXECUTABLE ${HOST_TOOLS_DIR}/swaphead)
set(ENTRYNAMES_EXECUTABLE ${HOST_TOOLS_DIR}/entrynames)
