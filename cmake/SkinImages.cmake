# skin_package(<skin_dir> <zip_var> <target_var>): the skin folder as a ZIP package (every
# entry Deflate), built once per folder however many installers use it. The folder's files go
# in as they are, except its src/ folder: there, images.txt lists the pictures that are
# rendered from SVG sources at build time (with their @125 ... @200 variants) and packed
# beside the other files; src/ itself is not packed. <zip_var> receives the ZIP's path,
# <target_var> the target that builds it. The files exactly as packed are in the folder
# "package" beside the ZIP.
find_program(RSVG_CONVERT_EXECUTABLE NAMES rsvg-convert REQUIRED)
find_program(IMAGEMAGICK_CONVERT_EXECUTABLE NAMES convert-im6.q16 convert REQUIRED)
find_program(PNGQUANT_EXECUTABLE NAMES pngquant REQUIRED)

function(skin_package skin_dir zip_var target_var)
  get_filename_component(skin_dir ${skin_dir} ABSOLUTE)
  file(RELATIVE_PATH key ${CMAKE_SOURCE_DIR} ${skin_dir})
  string(MAKE_C_IDENTIFIER "${key}" key)
  set(dir ${CMAKE_BINARY_DIR}/skins/${key})
  set(${zip_var} ${dir}/skin.zip PARENT_SCOPE)
  set(${target_var} skin_${key} PARENT_SCOPE)
  get_property(defined GLOBAL PROPERTY skin_package_${key})
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY skin_package_${key} TRUE)

  file(GLOB_RECURSE copied RELATIVE ${skin_dir} CONFIGURE_DEPENDS ${skin_dir}/*)
  list(FILTER copied EXCLUDE REGEX "^src/")
  set(stage_commands)
  foreach(file ${copied})
    get_filename_component(folder ${dir}/package/${file} DIRECTORY)
    list(APPEND stage_commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${skin_dir}/${file} ${dir}/package/${file})
  endforeach()

  set(rendered)
  if(EXISTS ${skin_dir}/src/images.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${skin_dir}/src/images.txt)
    file(STRINGS ${skin_dir}/src/images.txt lines REGEX "^[^#]")
    foreach(line ${lines})
      string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
      list(POP_FRONT fields file source format)
      if(NOT fields OR NOT format MATCHES "^(png|jpeg)$")
        message(FATAL_ERROR "${skin_dir}/src/images.txt: cannot read \"${line}\"")
      endif()
      foreach(scale ${fields})
        _skin_variant_name(${file} ${scale} variant)
        _skin_render(${skin_dir}/src/${source} ${format} ${scale} ${dir}/rendered/${variant})
        get_filename_component(folder ${dir}/package/${variant} DIRECTORY)
        list(APPEND rendered ${dir}/rendered/${variant})
        list(APPEND stage_commands
          COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
          COMMAND ${CMAKE_COMMAND} -E copy ${dir}/rendered/${variant} ${dir}/package/${variant})
      endforeach()
    endforeach()
  endif()

  list(TRANSFORM copied PREPEND ${skin_dir}/)
  add_custom_command(OUTPUT ${dir}/skin.zip
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}/package ${dir}/skin.zip
    ${stage_commands}
    # Entries get the build's one clock and plain permissions, not the files' own.
    COMMAND chmod -R u=rwX,go=rX ${dir}/package
    COMMAND find ${dir}/package -exec touch -h -d @${INSTALLER_SOURCE_DATE_EPOCH} {} +
    # Paths in the ZIP start below the wildcard's folder, at the package root.
    COMMAND ${SEVENZIP_EXECUTABLE} a -bso0 -bsp0 -tzip -mm=Deflate -mx=9 ${dir}/skin.zip ${dir}/package/*
    DEPENDS ${copied} ${rendered}
    COMMENT "Zipping skin package ${key}" VERBATIM)
  add_custom_target(skin_${key} DEPENDS ${dir}/skin.zip)
endfunction()

# Image/Bk.png at 125 -> Image/Bk@125.png; at 100 the name itself.
function(_skin_variant_name file scale out)
  if(scale EQUAL 100)
    set(${out} ${file} PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "(\\.[^./]*)$" "@${scale}\\1" name "${file}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(_skin_render source format scale output)
  math(EXPR whole "${scale} / 100")
  math(EXPR hundredths "${scale} % 100")
  if(hundredths LESS 10)
    set(hundredths "0${hundredths}")
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  if(format STREQUAL "png")
    # A palette of up to 256 colours with alpha keeps the soft gradients and shadows and
    # makes a picture less than half its true-colour size; a picture the palette cannot
    # hold at the minimum quality fails the build instead of turning out blotchy. Without
    # dithering the transparent corners stay fully transparent (alpha 0, so the layered
    # window lets clicks through there) and the pictures are smaller still.
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT_EXECUTABLE} --zoom=${whole}.${hundredths} --format=png -o ${output}.rgba.png ${source}
      COMMAND ${PNGQUANT_EXECUTABLE} --quality=70-98 --speed=1 --nofs --strip --force -o ${output} ${output}.rgba.png
      COMMAND ${CMAKE_COMMAND} -E rm -f ${output}.rgba.png
      DEPENDS ${source}
      COMMENT "Rendering skin picture ${output}" VERBATIM)
  else()
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${RSVG_CONVERT_EXECUTABLE} --zoom=${whole}.${hundredths} --format=png -o ${output}.png ${source}
      COMMAND ${IMAGEMAGICK_CONVERT_EXECUTABLE} ${output}.png -background white -flatten -strip
              -quality 92 jpeg:${output}
      COMMAND ${CMAKE_COMMAND} -E rm -f ${output}.png
      DEPENDS ${source}
      COMMENT "Rendering skin picture ${output}" VERBATIM)
  endif()
endfunction()
