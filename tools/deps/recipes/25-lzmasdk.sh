# The LZMA SDK's C decoders (the C/ folder of Debian's 7zip source package): the 7z archive
# database, LZMA/LZMA2 (with the multithreaded LZMA2 decoder), PPMd, the branch filters.
DEP_PACKAGE=7zip
dep_build() {
  local src=$1 prefix=$2 toolchain=$3
  cmake_build_install "$here/recipes/25-lzmasdk" "$prefix" "$toolchain" -DLZMA_SOURCE_DIR="$src/C"
}
