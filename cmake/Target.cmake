# The one place that names the two Windows targets and what differs between them at
# build time. Code that differs at run time lives in the few files listed in the README.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(INSTALLER_TARGET win64)
else()
  set(INSTALLER_TARGET win32)
endif()
# Width of size_t in precompiled Lua chunks: 4 in the 32-bit layout the engine ships with,
# 8 where the target's own Lua needs it.
if(INSTALLER_TARGET STREQUAL win32)
  set(INSTALLER_LUA_SIZE_T 4)
else()
  set(INSTALLER_LUA_SIZE_T 8)
endif()
set(INSTALLER_RUNS_HERE OFF)
if(INSTALLER_TARGET STREQUAL win64)
  set(INSTALLER_RUNS_HERE ON)  # wine64 runs it; nothing runs 32-bit code on these machines
endif()
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)

# Test programs of the win64 build run under wine64 in a private prefix of this build tree.
# The emulator is one generated script, since GoogleTest discovery in CMake 3.25 does not
# pass emulator arguments on.
if(INSTALLER_RUNS_HERE)
  file(WRITE ${CMAKE_BINARY_DIR}/tmp/wine-run
    "#!/bin/sh\nWINE_RUN_RETRY_SILENT_FAILURE=1 exec '${CMAKE_SOURCE_DIR}/tools/wine/wine-run' '${CMAKE_BINARY_DIR}/wine' \"$@\"\n")
  file(COPY ${CMAKE_BINARY_DIR}/tmp/wine-run DESTINATION ${CMAKE_BINARY_DIR}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# wine_path(<out> <linux path>): the path as a program under Wine sees it (drive Z: is /).
function(wine_path out path)
  string(REPLACE "/" "\\\\" p "${path}")
  set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

# Release executables are stripped of symbols: the installer is downloaded by every user.
add_link_options($<$<CONFIG:Release>:-s>)
# For the same reason they are built for size: -Os (a layer whose speed matters asks for
# -O2 itself), and every function and datum in a section of its own, so that the linker
# keeps only what something calls.
foreach(lang C CXX)
  string(REPLACE "-O3" "-Os" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()
add_compile_options($<$<CONFIG:Release>:-ffunction-sections> $<$<CONFIG:Release>:-fdata-sections>)
add_link_options($<$<CONFIG:Release>:-Wl,--gc-sections>)

# Link-time optimisation of Release builds, on both targets alike, so that the tests on win64
# run code optimised the way the shipped win32 engine is. The cached dependencies carry
# GCC's intermediate code beside their machine code (tools/deps/deps.sh), so the linker
# optimises them together with the engine. A tree that links another tree's engine
# libraries (INSTALLER_ENGINE_FROM) follows that tree's choice.
option(INSTALLER_LTO "Optimise Release builds at link time" ON)
if(INSTALLER_ENGINE_FROM)
  load_cache(${INSTALLER_ENGINE_FROM} READ_WITH_PREFIX engine_ INSTALLER_LTO)
  set(INSTALLER_LTO ${engine_INSTALLER_LTO})
endif()
if(INSTALLER_LTO)
  set(lto_build $<CONFIG:Release>)
else()
  set(lto_build 0)
endif()
# GCC 12 for PE stops with an internal error (in binds_to_current_def_p) when link-time
# optimisation makes local one of the constructor or destructor bodies that -Os shares
# between a class's variants (-fdeclone-ctor-dtor); without that sharing it does not.
add_compile_options($<${lto_build}:-flto=4>
  $<$<AND:${lto_build},$<COMPILE_LANGUAGE:CXX>>:-fno-declone-ctor-dtor>)
# At most four link-time jobs per link: many links run at once. A link that is not optimised
# keeps the linker plugin away from the dependencies' intermediate code (-fno-lto): with it,
# the i686 linker takes an inline function that an ordinary object defined before for a
# second definition.
add_link_options($<IF:${lto_build},-flto=4,-fno-lto>)
if(INSTALLER_LTO)
  # Archives of objects that hold only intermediate code need a symbol index read through
  # GCC's plugin, which gcc-ar always loads (plain ar only where the host's GCC put one).
  set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
  set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
endif()

# carries_payload(<target>): an executable that carries a large archive as a resource is laid
# out in the file at page boundaries. Wine maps such an image's sections straight from the
# file, so only the pages read come into memory; at the usual 512-byte alignment it reads the
# whole image, archive included, into private memory before the program starts. Windows maps
# either layout from the file. The cost is at most a page of padding per section.
function(carries_payload target)
  target_link_options(${target} PRIVATE -Wl,--file-alignment=4096)
endfunction()
