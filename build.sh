#!/usr/bin/env bash
# The project's single entry point.
#   ./build.sh setup   install build packages and the cached dependencies (idempotent)
#   ./build.sh build   build both targets; installers in dist/win64 and dist/win32
#   ./build.sh test    set up, build, run the whole test suite (win64 under Wine)
#   ./build.sh demo    set up, build, install the win64 sample silently in a fresh Wine prefix
#                      and show the files, registry, shortcuts, service and install report
#   ./build.sh bench   set up, build, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# nsis: makensis, which builds the benchmarks' peer installers.
packages=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
          libz-mingw-w64-dev cmake ninja-build dpkg-dev g++ wine64 xvfb xauth 7zip
          googletest fonts-wqy-zenhei imagemagick librsvg2-bin pngquant locales python3 openssl nsis osslsigncode faketime)

step() { printf '\n== %s\n' "$*"; }

setup() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    step "installing packages: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  # Wine takes its ANSI code page from the locale and needs the glibc locale to exist to
  # map non-ASCII file names; the product's users run code page 936.
  if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    step "generating the zh_CN.UTF-8 locale"
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null
  fi
  step "dependencies (cached per machine)"
  tools/deps/deps.sh "$root/build" host win64 win32
}

configure_and_build() {
  local t=$1
  step "building $t"
  [ -f "build/$t/build.ninja" ] || cmake --preset "$t" >/dev/null
  cmake --build --preset "$t"
}

build() {
  setup
  configure_and_build win64
  configure_and_build win32
  ls -l dist/win64/Setup.exe dist/win32/Setup.exe
}

run_tests() {
  build
  step "tests (win64 under wine64)"
  ctest --preset win64 -j "$(nproc)"
}

demo() {
  setup
  configure_and_build win64
  tools/demo/demo.sh
}

bench() {
  build
  # Each bench/*.sh prints its figures beside a peer measured in the same run.
  local b
  for b in bench/*.sh; do
    [ -e "$b" ] || continue
    step "benchmark: $(basename "$b" .sh)"
    bash "$b"
  done
}

case "${1:-}" in
  setup) setup ;;
  build) build ;;
  test) run_tests ;;
  demo) demo ;;
  bench) bench ;;
  *) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
