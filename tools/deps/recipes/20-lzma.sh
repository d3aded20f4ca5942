# The LZMA SDK's C 7z decoder (the C/ folder of Debian's 7zip source package).
DEP_PACKAGE=7zip
dep_build() {
  local src=$1 prefix=$2 toolchain=$3
  cmake_build_install "$here/recipes/20-lzma" "$prefix" "$toolchain" -DLZMA_SOURCE_DIR="$src/C"
}
