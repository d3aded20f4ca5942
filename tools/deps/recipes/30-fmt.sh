# {fmt}, the formatting library under spdlog.
DEP_PACKAGE=fmtlib
dep_build() {
  cmake_build_install "$1" "$2" "$3" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
}
