# Finds the dependencies that tools/deps/deps.sh cross-built into its cache. DEPS_DIR holds
# the deps-<target>.cmake files that list their install prefixes.
set(DEPS_DIR "${CMAKE_SOURCE_DIR}/build" CACHE PATH "Folder with the deps-<target>.cmake files")
foreach(t ${INSTALLER_TARGET} host)
  if(NOT EXISTS ${DEPS_DIR}/deps-${t}.cmake)
    message(FATAL_ERROR "Dependencies for ${t} are not built: run ./build.sh setup")
  endif()
  include(${DEPS_DIR}/deps-${t}.cmake)
endforeach()
list(APPEND CMAKE_PREFIX_PATH ${DEPS_PREFIXES_${INSTALLER_TARGET}})

find_package(lua REQUIRED CONFIG)
find_package(lzmasdk REQUIRED CONFIG)
find_package(fmt REQUIRED CONFIG)
find_package(spdlog REQUIRED CONFIG)
find_package(CURL REQUIRED CONFIG)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(libzip REQUIRED CONFIG)
find_package(pugixml REQUIRED CONFIG)
find_package(nanosvg REQUIRED CONFIG)
find_package(spng REQUIRED CONFIG)

find_program(SEVENZIP_EXECUTABLE NAMES 7zz REQUIRED)
