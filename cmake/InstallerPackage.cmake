include(${CMAKE_CURRENT_LIST_DIR}/SkinImages.cmake)   # skin_package()

# add_installer(): turns a product folder, its three Lua scripts and a skin folder into an
# installer executable. Build steps:
#   Lua sources   -> stripped precompiled chunks in the target's layout, resource type "LUA";
#                    the uninstall script gets the payload's file list before it
#   skin folder   -> ZIP (Deflate), resource "ZIP" 249, with the pictures its src/ folder
#                    renders (SkinImages.cmake)
#   payload folder-> one solid 7z archive, LZMA2 in independent blocks behind the x86 (BCJ)
#                    filter (tools/pack-payload.sh), first two bytes exchanged, resource
#                    "_7Z" "APP.7Z"
#   icon          -> icon group 128; version from the settings script's global_version
#   uninstaller   -> the product's Uninstall.exe (add_uninstaller() with the installer's icon,
#                    skin and version, signed), packed at the payload's top level and listed
#                    for the uninstall script, unless NO_UNINSTALLER is given
#   UNINSTALLER_SOURCES -> extra sources compiled into that uninstaller only (a test's
#                    seam; the uninstaller is then one of its own)
#   PACKAGE_MANIFESTS -> after the installer is built (and signed), the winget manifests and
#                    the Chocolatey package files beside it (PackageManifests.cmake), from the
#                    settings script and the installer's own hash
#   scope         -> the settings script's global_install_scope ("machine", the default, or
#                    "user") chooses the manifest of the installer and of its uninstaller:
#                    administrator rights, or the rights of whoever starts it (SCOPE, when
#                    given, must say the same: the settings script is the one place)
#
# add_installer(<name>
#   SETTINGS_SCRIPT <file.lua> INSTALL_SCRIPT <file.lua> UNINSTALL_SCRIPT <file.lua>
#   SKIN_DIR <dir> PAYLOAD_DIR <dir> ICON <file.ico>
#   [PAYLOAD_DEPENDS <files or targets whose change repacks the payload>...]
#   [VERSION a.b.c.d] [PAYLOAD_LEVEL 0-9] [PAYLOAD_DICTIONARY <size>] [PAYLOAD_BLOCK <size>]
#   [OUTPUT_DIR <dir>] [OUTPUT_NAME <name>] [NO_UNINSTALLER] [UNINSTALLER_SOURCES <files>...]
#   [PACKAGE_MANIFESTS] [SCOPE machine|user])
# PAYLOAD_DICTIONARY (default 16m) is the LZMA2 dictionary and PAYLOAD_BLOCK (default 8m)
# the unpacked size of each independent block, in 7-Zip's notation. Unpacking takes about
# one block per decoder thread (two on two cores) plus their packed input and 7 MB of
# buffers, or the dictionary plus 7 MB for blocks larger than 64 MB: about 35 MB with the
# defaults, whatever the payload's size. 8m blocks made the benchmark's payload 0.8 % larger
# than 32m blocks and halved the peak memory (4m: +1.5 %).
function(add_installer name)
  cmake_parse_arguments(A "NO_UNINSTALLER;PACKAGE_MANIFESTS"
    "SETTINGS_SCRIPT;INSTALL_SCRIPT;UNINSTALL_SCRIPT;SKIN_DIR;PAYLOAD_DIR;ICON;VERSION;PAYLOAD_LEVEL;PAYLOAD_DICTIONARY;PAYLOAD_BLOCK;OUTPUT_DIR;OUTPUT_NAME;SCOPE"
    "PAYLOAD_DEPENDS;UNINSTALLER_SOURCES" ${ARGN})
  foreach(required SETTINGS_SCRIPT INSTALL_SCRIPT UNINSTALL_SCRIPT SKIN_DIR PAYLOAD_DIR ICON)
    if(NOT A_${required})
      message(FATAL_ERROR "add_installer(${name}): ${required} is required")
    endif()
  endforeach()
  if(NOT A_VERSION)
    _installer_version_from_settings(${A_SETTINGS_SCRIPT} A_VERSION)
  endif()
  _installer_scope_from_settings(${A_SETTINGS_SCRIPT} scope)
  if(A_SCOPE AND NOT A_SCOPE STREQUAL scope)
    message(FATAL_ERROR "add_installer(${name}): SCOPE ${A_SCOPE}, but ${A_SETTINGS_SCRIPT} sets "
      "global_install_scope to \"${scope}\"; the settings script decides the scope")
  endif()
  _installer_manifest(${scope} manifest)
  if(NOT DEFINED A_PAYLOAD_LEVEL)
    set(A_PAYLOAD_LEVEL 9)
  endif()
  if(NOT A_PAYLOAD_DICTIONARY)
    set(A_PAYLOAD_DICTIONARY 16m)
  endif()
  if(NOT A_PAYLOAD_BLOCK)
    set(A_PAYLOAD_BLOCK 8m)
  endif()
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  file(MAKE_DIRECTORY ${work})

  # The product's uninstaller goes into the payload beside the product's own files.
  set(extra_files)
  set(extra_depends)
  if(NOT A_NO_UNINSTALLER)
    _bundled_uninstaller("${A_ICON}" "${A_SKIN_DIR}" ${A_VERSION} ${scope} uninstaller_target uninstaller_file
                         "${A_UNINSTALLER_SOURCES}")
    set(extra_files ${uninstaller_file})
    set(extra_depends ${uninstaller_target})
  endif()

  # Payload file list for the uninstall script: what the uninstall may remove.
  file(GLOB_RECURSE payload_files CONFIGURE_DEPENDS ${A_PAYLOAD_DIR}/*)
  set(uninstall_source ${work}/uninstall.lua)
  add_custom_command(OUTPUT ${uninstall_source}
    COMMAND ${CMAKE_COMMAND} -DPAYLOAD_DIR=${A_PAYLOAD_DIR} "-DEXTRA_FILES=${extra_files}"
            -DSCRIPT=${A_UNINSTALL_SCRIPT} -DOUTPUT=${uninstall_source} -DENTRYNAMES=${ENTRYNAMES_EXECUTABLE}
            -P ${CMAKE_SOURCE_DIR}/cmake/UninstallFileList.cmake
    DEPENDS ${payload_files} ${A_PAYLOAD_DEPENDS} ${A_UNINSTALL_SCRIPT} ${ENTRYNAMES_EXECUTABLE} host_tools
            ${CMAKE_SOURCE_DIR}/cmake/UninstallFileList.cmake
    COMMENT "Listing the payload's files for the uninstall script of ${name}" VERBATIM)
  set(A_UNINSTALL_SCRIPT ${uninstall_source})

  # Scripts: one chunk per resource name the engine loads.
  set(chunks)
  foreach(pair "SETTINGS_SCRIPT=GLOBAL_VAR.LUAC" "INSTALL_SCRIPT=INSTSCRIPT.LUAC" "UNINSTALL_SCRIPT=UNINSTSCRIPT.LUAC")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 arg)
    list(GET pair 1 resname)
    add_lua_chunk(${A_${arg}} ${work}/${resname})
    list(APPEND chunks ${work}/${resname})
  endforeach()

  # Skin package: shared by every installer of the same skin folder.
  skin_package(${A_SKIN_DIR} skin_zip skin_target)

  # Payload archive, stored with its first two bytes exchanged.
  add_custom_command(OUTPUT ${work}/APP.7Z
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack-payload.sh ${SEVENZIP_EXECUTABLE} ${SWAPHEAD_EXECUTABLE}
            ${A_PAYLOAD_DIR} ${work}/app-plain.7z ${work}/APP.7Z ${A_PAYLOAD_LEVEL} ${A_PAYLOAD_DICTIONARY}
            ${A_PAYLOAD_BLOCK} ${INSTALLER_SOURCE_DATE_EPOCH} ${extra_files}
    DEPENDS ${payload_files} ${A_PAYLOAD_DEPENDS} ${extra_depends} ${SWAPHEAD_EXECUTABLE} host_tools
            ${CMAKE_SOURCE_DIR}/tools/pack-payload.sh
    COMMENT "Packing payload for ${name}" VERBATIM)

  _exe_resources(exe_resources "${A_ICON}" ${A_VERSION} Setup "${name}.exe" ${manifest})
  set(rc ${work}/${name}.rc)
  file(WRITE ${rc}.in "#include <winver.h>
GLOBAL_VAR.LUAC LUA \"${work}/GLOBAL_VAR.LUAC\"
INSTSCRIPT.LUAC LUA \"${work}/INSTSCRIPT.LUAC\"
UNINSTSCRIPT.LUAC LUA \"${work}/UNINSTSCRIPT.LUAC\"
249 ZIP \"${skin_zip}\"
APP.7Z _7Z \"${work}/APP.7Z\"
${exe_resources}")
  configure_file(${rc}.in ${rc} COPYONLY)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${chunks};${skin_zip};${work}/APP.7Z;${A_ICON};${manifest}")

  add_executable(${name} WIN32 ${rc})
  add_dependencies(${name} ${skin_target})
  target_link_libraries(${name} PRIVATE installer_entry)
  target_link_options(${name} PRIVATE -municode)
  carries_payload(${name})
  if(A_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIR})
  endif()
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
  if(NOT A_NO_UNINSTALLER)
    set_target_properties(${name} PROPERTIES BUNDLED_UNINSTALLER_FILE ${uninstaller_file})
  endif()
  if(A_PACKAGE_MANIFESTS)
    _package_manifests(${name} ${A_SETTINGS_SCRIPT} ${scope})
  endif()
endfunction()

# _package_manifests(<installer target> <settings script> <scope>): the package managers'
# files beside the installer, written once the installer target is done, its signing
# (sign_installer(), a step of the same target) included, so the hash is the signed file's.
function(_package_manifests name settings scope)
  if(INSTALLER_TARGET STREQUAL win64)
    set(architecture x64)
  else()
    set(architecture x86)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.res/package-manifests.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings} -DINSTALLER=$<TARGET_FILE:${name}>
            -DOUTPUT_DIR=$<TARGET_FILE_DIR:${name}> -DARCHITECTURE=${architecture} -DSCOPE=${scope}
            -P ${CMAKE_SOURCE_DIR}/cmake/PackageManifests.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${name} ${settings} ${CMAKE_SOURCE_DIR}/cmake/PackageManifests.cmake
    COMMENT "Writing the winget and Chocolatey files of ${name}" VERBATIM)
  add_custom_target(${name}_package_manifests ALL DEPENDS ${stamp})
endfunction()

# _bundled_uninstaller(<icon> <skin dir> <a.b.c.d> <scope> <target var> <file var> <sources>):
# the uninstaller an installer bundles, one per icon, skin, version, scope and extra sources,
# shared by every installer that has the same five:
# ${CMAKE_BINARY_DIR}/uninstallers/<version>-<key>/Uninstall.exe, signed like the installers
# (it ships inside them).
function(_bundled_uninstaller icon skin_dir version scope target_var file_var sources)
  if(scope STREQUAL "machine" AND NOT sources)
    string(MD5 key "${icon}|${skin_dir}")  # the key the machine-wide builds have always had
  else()
    string(MD5 key "${icon}|${skin_dir}|${scope}|${sources}")
  endif()
  string(SUBSTRING ${key} 0 8 key)
  set(target bundled_uninstaller_${version}_${key})
  string(REPLACE "." "_" target ${target})
  set(dir ${CMAKE_BINARY_DIR}/uninstallers/${version}-${key})
  if(NOT TARGET ${target})
    add_uninstaller(${target} ICON ${icon} SKIN_DIR ${skin_dir} VERSION ${version} SCOPE ${scope}
      OUTPUT_NAME Uninstall)
    if(sources)
      target_sources(${target} PRIVATE ${sources})
      installer_warnings(${target})
    endif()
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
    sign_installer(${target})
  endif()
  set(${target_var} ${target} PARENT_SCOPE)
  set(${file_var} ${dir}/Uninstall.exe PARENT_SCOPE)
endfunction()

# add_lua_chunk(<source> <output> [SIZE_T 4|8]): a stripped precompiled chunk, in the target's
# layout unless SIZE_T names another. The source may be Lua text or a chunk of any layout.
function(add_lua_chunk source output)
  cmake_parse_arguments(A "" "SIZE_T" "" ${ARGN})
  if(NOT A_SIZE_T)
    set(A_SIZE_T ${INSTALLER_LUA_SIZE_T})
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${LUACHUNK_EXECUTABLE} -s --size-t ${A_SIZE_T} -o ${output} ${source}
    DEPENDS ${source} ${LUACHUNK_EXECUTABLE} host_tools
    COMMENT "Compiling Lua chunk ${output}" VERBATIM)
endfunction()

function(_installer_version_from_settings script out)
  file(STRINGS ${script} lines REGEX "^[ \t]*global_version[ \t]*=")
  string(REGEX MATCH "\"([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)\"" found "${lines}")
  if(NOT found)
    message(FATAL_ERROR "${script}: no global_version = \"a.b.c.d\" found")
  endif()
  set(${out} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}" PARENT_SCOPE)
endfunction()

# _installer_scope_from_settings(<script> <out>): "machine" or "user", from the last
# top-level global_install_scope assignment (as Lua would leave it); "machine" without one.
function(_installer_scope_from_settings script out)
  file(STRINGS ${script} lines REGEX "^global_install_scope[ \t]*=")
  set(scope machine)
  foreach(line IN LISTS lines)
    if(line MATCHES "^global_install_scope[ \t]*=[ \t]*\"(machine|user)\"[ \t]*(--.*)?$")
      set(scope ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${script}: global_install_scope must be \"machine\" or \"user\": ${line}")
    endif()
  endforeach()
  set(${out} ${scope} PARENT_SCOPE)
endfunction()

# _installer_manifest(<scope> <out>): the application manifest of an engine program of that scope.
function(_installer_manifest scope out)
  if(scope STREQUAL "user")
    set(${out} ${INSTALLER_USER_MANIFEST} PARENT_SCOPE)
  else()
    set(${out} ${INSTALLER_MANIFEST} PARENT_SCOPE)
  endif()
endfunction()

# joined_lua_source(<output> <part.lua>...): one Lua source made of the parts in order, for
# installers that differ from the shipped one by a few lines (settings overrides, a probe
# after the install script). Written at configure time, so add_installer() can read the
# version from a joined settings script, and again whenever a part changes.
function(joined_lua_source output)
  set(text "")
  foreach(part_file ${ARGN})
    file(READ ${part_file} part)
    string(APPEND text "${part}")
    if(NOT part MATCHES "\n$")
      string(APPEND text "\n")
    endif()
  endforeach()
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
endfunction()

# _exe_resources(<out> <icon> <a.b.c.d> <description> <original file name> <manifest>): the
# resource script text every engine executable carries: its icon, the manifest and its
# version block.
function(_exe_resources out icon version description original_name manifest)
  string(REPLACE "." "," version_commas ${version})
  set(${out} "128 ICON \"${icon}\"
1 24 \"${manifest}\"
1 VERSIONINFO
FILEVERSION ${version_commas}
PRODUCTVERSION ${version_commas}
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"080404b0\"
    BEGIN
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${version}\"
      VALUE \"ProductVersion\", \"${version}\"
      VALUE \"OriginalFilename\", \"${original_name}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x804, 1200
  END
END
" PARENT_SCOPE)
endfunction()

# add_uninstaller(<name> ICON <file.ico> SKIN_DIR <dir> [VERSION a.b.c.d] [SCOPE machine|user]
#                 [OUTPUT_NAME <name>]):
# the product's uninstaller, built from the same engine with its own entry routine. It
# carries no script: it reads the two the install writes beside it (Uninst.dar0,
# Uninst.dar1). It carries the skin package (resource "ZIP" 249, as the installer's) for its
# page, "Layout/Uninstall.xml".
function(add_uninstaller name)
  cmake_parse_arguments(A "" "ICON;SKIN_DIR;VERSION;SCOPE;OUTPUT_NAME" "" ${ARGN})
  foreach(required ICON SKIN_DIR)
    if(NOT A_${required})
      message(FATAL_ERROR "add_uninstaller(${name}): ${required} is required")
    endif()
  endforeach()
  if(NOT A_VERSION)
    set(A_VERSION 1.0.0.0)
  endif()
  if(NOT A_SCOPE)
    set(A_SCOPE machine)
  endif()
  _installer_manifest(${A_SCOPE} manifest)
  skin_package(${A_SKIN_DIR} skin_zip skin_target)
  _exe_resources(exe_resources "${A_ICON}" ${A_VERSION} Uninstall Uninstall.exe ${manifest})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  file(MAKE_DIRECTORY ${work})
  set(rc ${work}/${name}.rc)
  file(WRITE ${rc}.in "#include <winver.h>
249 ZIP \"${skin_zip}\"
${exe_resources}")
  configure_file(${rc}.in ${rc} COPYONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${A_ICON};${skin_zip};${manifest}")
  add_executable(${name} WIN32 ${rc})
  add_dependencies(${name} ${skin_target})
  target_link_libraries(${name} PRIVATE uninstaller_entry)
  target_link_options(${name} PRIVATE -municode)
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
endfunction()
