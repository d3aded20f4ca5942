#!/usr/bin/env bash
# Builds the sample installer in two scratch trees and compares the bytes:
#   build_twice.sh SOURCE_DIR ENGINE_BUILD_DIR DEPS_DIR WORK_DIR ENGINE_SETUP_EXE
# The two copies of the sources are in different folders at different depths; the second
# copy's files are an hour older and its build runs with the clock an hour ahead (faketime).
# Both link the engine libraries ENGINE_BUILD_DIR compiled (INSTALLER_ENGINE_FROM), build
# their own host tools, product stand-ins, skin package, payload and uninstaller, and sign
# with the same certificate at the build's one clock (SOURCE_DATE_EPOCH, the engine tree's).
# Checked: the two Setup.exe and the two Uninstall.exe are the same bytes; with their
# signatures taken off, they are the engine tree's own unsigned files; and none of the files
# names the folder of either copy or of the engine tree.
set -euo pipefail
source_dir=$(cd "$1" && pwd) engine=$(cd "$2" && pwd) deps=$(cd "$3" && pwd) work=$4 engine_setup=$5
fail() { echo "build_twice.sh: $*" >&2; exit 1; }
command -v faketime >/dev/null || fail "faketime is missing (Debian package faketime; ./build.sh setup installs it)"

epoch=$(sed -n 's/^INSTALLER_SOURCE_DATE_EPOCH:INTERNAL=//p' "$engine/CMakeCache.txt")
[ -n "$epoch" ] || fail "$engine/CMakeCache.txt names no INSTALLER_SOURCE_DATE_EPOCH"
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$engine/CMakeCache.txt")
toolchain_name=$(basename "$toolchain")

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
first=$work/first/src
second=$work/second/a/deeper/folder/src
for copy in "$first" "$second"; do
  mkdir -p "$copy"
  # The sources as a checkout has them: no build trees, no installers, no Git metadata.
  (cd "$source_dir" && tar --exclude=./build --exclude=./dist --exclude=./.git -cf - .) | (cd "$copy" && tar -xf -)
done
# (Older, not newer: the kernel stamps what the build writes with the real time, and a
# source newer than its outputs would keep them out of date.)
earlier=$(( $(date +%s) - 3600 ))
find "$second" -exec touch -h -d "@$earlier" {} +

# One certificate for both trees: the engine tree's test certificate, as a PKCS#12 file.
export REPRODUCIBLE_SIGNING_PASSWORD=reproducible
openssl pkcs12 -export -inkey "$engine/signing/test-key.pem" -in "$engine/signing/test-cert.pem" \
  -passout env:REPRODUCIBLE_SIGNING_PASSWORD -out "$work/signing.p12"

build() {  # build <source copy> <faketime offset>
  local src=$1 offset=$2 tree=$1/../build
  SOURCE_DATE_EPOCH=$epoch faketime -f "$offset" cmake -S "$src" -B "$tree" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchains/$toolchain_name" -DCMAKE_BUILD_TYPE=Release \
    -DDEPS_DIR="$deps" -DBUILD_TESTING=OFF -DINSTALLER_ENGINE_FROM="$engine" \
    -DINSTALLER_SIGNING_PKCS12="$work/signing.p12" \
    -DINSTALLER_SIGNING_PASSWORD_ENV=REPRODUCIBLE_SIGNING_PASSWORD >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log" >&2; fail "configuring $src failed"; }
  faketime -f "$offset" cmake --build "$tree" --target Setup >"$tree.build.log" 2>&1 ||
    { tail -50 "$tree.build.log" >&2; fail "building $src failed"; }
}
build "$first" "+0"
build "$second" "+1h"

uninstaller() { find "$1" -path '*/uninstallers/*/Uninstall.exe' | head -1; }
a_setup=$work/first/build/Setup.exe b_setup=$work/second/a/deeper/folder/build/Setup.exe
a_uninst=$(uninstaller "$work/first/build") b_uninst=$(uninstaller "$work/second/a/deeper/folder/build")
[ -f "$a_setup" ] && [ -f "$b_setup" ] && [ -n "$a_uninst" ] && [ -n "$b_uninst" ] || fail "an installer is missing"

status=0
cmp "$a_setup" "$b_setup" || { echo "the two trees' Setup.exe differ" >&2; status=1; }
cmp "$a_uninst" "$b_uninst" || { echo "the two trees' Uninstall.exe differ" >&2; status=1; }

# Without its signature each is the engine tree's unsigned file.
unsigned() { rm -f "$2"; osslsigncode remove-signature -in "$1" -out "$2" >/dev/null; }
unsigned "$a_setup" "$work/setup-a.unsigned.exe"
unsigned "$engine_setup" "$work/setup-engine.unsigned.exe"
cmp "$work/setup-a.unsigned.exe" "$work/setup-engine.unsigned.exe" ||
  { echo "Setup.exe without its signature differs from the engine tree's" >&2; status=1; }
unsigned "$a_uninst" "$work/uninstall-a.unsigned.exe"
# The engine tree's uninstaller of the same icon, skin and version (its folder is named by a
# hash of their paths, which differ between trees).
same_uninstaller=0
for engine_uninst in "$engine"/uninstallers/*/Uninstall.exe; do
  unsigned "$engine_uninst" "$work/uninstall-engine.unsigned.exe"
  cmp -s "$work/uninstall-a.unsigned.exe" "$work/uninstall-engine.unsigned.exe" && same_uninstaller=1
done
[ $same_uninstaller -eq 1 ] || { echo "Uninstall.exe without its signature differs from the engine tree's" >&2; status=1; }

# No file names a folder of the build machine.
for file in "$a_setup" "$b_setup" "$a_uninst" "$b_uninst"; do
  for folder in "$work" "$source_dir" "$engine"; do
    if grep -q -F -a "$folder" "$file"; then
      echo "$file names $folder" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "build_twice.sh: the same bytes from both trees ($(stat -c %s "$a_setup") bytes)"
exit $status
