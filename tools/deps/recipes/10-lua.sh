# Lua 5.2, the reference interpreter, as a static library. The host build serves the
# build-time chunk compiler. Upstream source without Debian's patches (they only set
# Debian's own module paths and linkage).
DEP_PACKAGE=lua5.2
DEP_TARGETS="win32 win64 host"
DEP_SKIP_PATCHES=1
dep_build() {
  local src=$1 prefix=$2 toolchain=$3
  cmake_build_install "$here/recipes/10-lua" "$prefix" "$toolchain" -DLUA_SOURCE_DIR="$src"
}
