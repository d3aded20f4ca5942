# libspng, the PNG decoder of the skin's bitmaps, on MinGW's static zlib. The recipe compiles
# its one source file as a static library (see 90-libspng/CMakeLists.txt) rather than running
# its Meson build, which would also want libpng for its tests.
DEP_PACKAGE=libspng
dep_build() {
  cmake_build_install "$here/recipes/90-libspng" "$2" "$3" -DSPNG_SOURCE_DIR="$1/spng"
}
