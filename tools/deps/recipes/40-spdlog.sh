# spdlog, the log file writer, on the external {fmt} built above. Wide file names, so
# the log can live under a user folder whose name is outside the ANSI code page. The engine
# logs only through its own named logger: no default console logger.
DEP_PACKAGE=spdlog
dep_build() {
  cmake_build_install "$1" "$2" "$3" -DSPDLOG_FMT_EXTERNAL=ON -DSPDLOG_WCHAR_FILENAMES=ON \
    -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF -DSPDLOG_BUILD_BENCH=OFF \
    -DSPDLOG_INSTALL=ON -DSPDLOG_DISABLE_DEFAULT_LOGGER=ON
}
