# pugixml, the XML parser of the skin loader (Layout.xml and font.xml, read from memory).
DEP_PACKAGE=pugixml
dep_build() {
  # The skin loader walks the tree itself and reads from memory: no XPath, no streams.
  cmake_build_install "$1" "$2" "$3" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF \
    -DPUGIXML_NO_XPATH=ON -DPUGIXML_NO_STL=ON
}
