# nanosvg, the SVG parser and rasteriser of the skin's vector images. Debian packages it only
# inside wxWidgets (3rdparty/nanosvg); the recipe takes that folder alone and builds it as a
# small static library, without building wxWidgets.
DEP_PACKAGE=wxwidgets3.2
dep_build() {
  local src=$1 prefix=$2 toolchain=$3
  cmake_build_install "$here/recipes/80-nanosvg" "$prefix" "$toolchain" \
    -DNANOSVG_SOURCE_DIR="$src/3rdparty/nanosvg/src"
}
