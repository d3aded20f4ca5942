# {fmt}, the formatting library under spdlog. The log formats no number for a locale, and a
# fixed thousands separator (44, the comma) keeps std::locale, and with it all of the C++
# library's locale facets, out of the engine.
DEP_PACKAGE=fmtlib
DEP_CXX_DEFINES=-DFMT_STATIC_THOUSANDS_SEPARATOR=44
dep_build() {
  cmake_build_install "$1" "$2" "$3" -DFMT_DOC=OFF -DFMT_TEST=OFF -DFMT_INSTALL=ON
}
