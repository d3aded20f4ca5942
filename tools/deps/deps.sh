#!/usr/bin/env bash
# Fetches the dependencies from Debian source packages and cross-builds each one once per
# machine and target into a cache outside the work tree. A cached build is keyed by the source
# package's version and a hash of its recipe, so a second run only checks stamps.
#
#   tools/deps/deps.sh OUT_DIR TARGET...      TARGET: win32, win64 or host
#
# For each target it writes OUT_DIR/deps-TARGET.cmake, which lists the install prefixes for
# CMake's find_package. Recipes live in tools/deps/recipes, one file a dependency.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${SETUP_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/setup-engine-deps}
jobs=$(nproc)
out_dir=$1; shift
mkdir -p "$cache/src" "$out_dir"

say() { printf '[deps] %s\n' "$*" >&2; }

# Debian's apt sources on these machines list binary packages only; add a matching deb-src
# entry by copying the existing one, so no archive host name is written by this script.
ensure_deb_src() {
  local list=/etc/apt/sources.list.d/debian.sources
  local srclist=/etc/apt/sources.list.d/setup-engine-src.sources
  if [ ! -f "$srclist" ] && ! grep -qs '^Types:.*deb-src' "$list" /etc/apt/sources.list 2>/dev/null; then
    say "enabling deb-src entries"
    sed 's/^Types:.*/Types: deb-src/' "$list" > "$srclist"
    apt-get update -qq
  fi
}

# The newest version of a source package that the apt lists offer.
package_version() {
  local best="" v
  for v in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}'); do
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  echo "$best"
}

# Prints the folder holding the unpacked source of PACKAGE at VERSION, fetching it if needed.
# With DEP_SKIP_PATCHES=1 the upstream source is unpacked without Debian's patches.
fetch_source() {
  local pkg=$1 ver=$2 dir="$cache/src/$1-$2${DEP_SKIP_PATCHES:+-upstream}"
  if [ ! -f "$dir/.unpacked" ]; then
    say "fetching source package $pkg $ver"
    local dl="$cache/src/dl-$pkg-$ver"
    rm -rf "$dl" "$dir"; mkdir -p "$dl"
    (cd "$dl" && apt-get source --download-only -qq "$pkg=$ver" >/dev/null 2>&1) \
      || { say "apt-get source $pkg=$ver failed"; exit 1; }
    say "unpacking $pkg $ver"
    (cd "$dl" && dpkg-source --no-check ${DEP_SKIP_PATCHES:+--skip-patches} -x ./*.dsc "$dir" >/dev/null)
    touch "$dir/.unpacked"
    rm -rf "$dl"
  fi
  echo "$dir"
}

toolchain_args() {
  case $1 in
    win32|win64) echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/$1.cmake" ;;
    host) echo "" ;;
  esac
}

# Every library is built for size with one section per function and datum, so the engine's
# --gc-sections drops what it does not call; a recipe whose speed matters sets
# DEP_OPTIMIZE=-O2. On win32 the C libraries carry no DWARF unwind tables: no C++ exception
# passes through them (Lua's errors are longjmps, curl's and libzip's callbacks return codes).
# win64 keeps them: its unwinding (longjmp included) needs every function's unwind data.
# The Windows builds carry GCC's intermediate code beside the machine code (fat objects):
# the engine's link-time optimisation (cmake/Target.cmake) takes the libraries in with it,
# any other link uses the machine code. Their C++ is built as the engine's is under it
# (-fno-declone-ctor-dtor, see there). With the libraries' code in the optimised link, the
# i686 linker also never meets an inline function defined both in intermediate code and in
# an ordinary object read before it, which it takes for two definitions.
dep_release_flags() {
  local target=$1 optimize=${DEP_OPTIMIZE:--Os} c_only="" lto="" cxx_lto=""
  [ "$target" = win32 ] && c_only=-fno-asynchronous-unwind-tables
  if [ "$target" != host ]; then
    lto="-flto -ffat-lto-objects"
    cxx_lto=-fno-declone-ctor-dtor
  fi
  echo "-DCMAKE_C_FLAGS_RELEASE=$optimize -DNDEBUG -ffunction-sections -fdata-sections $c_only $lto"
  echo "-DCMAKE_CXX_FLAGS_RELEASE=$optimize -DNDEBUG -ffunction-sections -fdata-sections $DEP_CXX_DEFINES $lto $cxx_lto"
}

recipe_hash() {
  { dep_release_flags "$2"; cat "$1" "$root"/cmake/toolchains/*.cmake \
      $(find "$here/recipes/$(basename "$1" .sh)" -type f 2>/dev/null | sort); } | sha1sum | cut -c1-10
}

# Runs one recipe for one target; prints the install prefix.
build_recipe() {
  local recipe=$1 target=$2
  local DEP_PACKAGE="" DEP_TARGETS="win32 win64" DEP_SKIP_PATCHES="" DEP_OPTIMIZE="" DEP_CXX_DEFINES=""
  # shellcheck source=/dev/null
  source "$recipe"
  case " $DEP_TARGETS " in *" $target "*) ;; *) return 0 ;; esac
  local ver; ver=$(package_version "$DEP_PACKAGE")
  [ -n "$ver" ] || { say "no source package $DEP_PACKAGE in the apt lists"; exit 1; }
  local name; name=$(basename "$recipe" .sh)
  local prefix="$cache/$target/$name-${ver//[:~]/_}-$(recipe_hash "$recipe" "$target")"
  if [ ! -f "$prefix/.built" ]; then
    local src; src=$(fetch_source "$DEP_PACKAGE" "$ver")
    local bld="$cache/build/$target-$name"
    say "building $name ($DEP_PACKAGE $ver) for $target"
    rm -rf "$bld" "$prefix"; mkdir -p "$bld"
    local start=$SECONDS
    ( cd "$bld" && dep_build "$src" "$prefix" "$(toolchain_args "$target")" "$target" ) \
      > "$bld.log" 2>&1 || { say "build of $name for $target failed; log: $bld.log"; tail -30 "$bld.log" >&2; exit 1; }
    touch "$prefix/.built"
    rm -rf "$bld"
    say "built $name for $target in $((SECONDS - start)) s"
    # Builds of other versions or recipes of this dependency are stale now.
    find "$cache/$target" -maxdepth 1 -name "$name-*" ! -path "$prefix" -exec rm -rf {} + 2>/dev/null || true
  fi
  echo "$prefix"
}

# Shared helper for recipes whose package builds with CMake.
cmake_build_install() {
  local src=$1 prefix=$2 toolchain=$3; shift 3
  local c_flags cxx_flags
  { read -r c_flags; read -r cxx_flags; } < <(dep_release_flags "$target")  # build_recipe's target
  # shellcheck disable=SC2086
  cmake -S "$src" -B . -G Ninja $toolchain -DCMAKE_BUILD_TYPE=Release "$c_flags" "$cxx_flags" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$DEP_PREFIXES" "$@"
  cmake --build . -j "$jobs"
  cmake --install .
}

ensure_deb_src
for target in "$@"; do
  DEP_PREFIXES=""
  for recipe in $(ls "$here"/recipes/*.sh | sort); do
    p=$(build_recipe "$recipe" "$target")
    [ -n "$p" ] && DEP_PREFIXES="${DEP_PREFIXES:+$DEP_PREFIXES;}$p"
  done
  printf '# Written by tools/deps/deps.sh: install prefixes of the cached dependencies.\nset(DEPS_PREFIXES_%s "%s")\n' "$target" \
    "$DEP_PREFIXES" > "$out_dir/deps-$target.cmake"
done
