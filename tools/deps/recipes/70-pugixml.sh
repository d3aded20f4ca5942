# pugixml, the XML parser of the skin loader (Layout.xml and font.xml, read from memory).
DEP_PACKAGE=pugixml
dep_build() {
  cmake_build_install "$1" "$2" "$3" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
}
