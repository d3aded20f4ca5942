#!/usr/bin/env bash
# Makes the README's pictures of the installer window: runs dist/win64/Setup.exe in a scratch
# Wine prefix, drives its window through the three views with window_demo (which saves a
# screenshot of each) and copies the screenshots to docs/pictures/, with the first view in
# high contrast beside them.
# Expects a configured build/win64 (./build.sh build makes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${DEMO_BUILD_DIR:-$root/build/win64}
state=$build/readme-pictures
wine_run=$root/tools/wine/wine-run
wine_path() { local p=$1; echo "Z:${p//\//\\}"; }

cmake --build "$build" --target Setup window_demo toolkit_demo >/dev/null
"$wine_run" "$state" --stop >/dev/null 2>&1 || true
rm -rf "$state"
"$wine_run" "$state" cmd /c exit 0 >/dev/null 2>&1   # makes the prefix
trap '"$wine_run" "$state" --stop >/dev/null 2>&1 || true' EXIT
mkdir -p "$state/shots" "$root/docs/pictures"
"$wine_run" "$state" "$build/tools/demo/window_demo.exe" "$(wine_path "$root/dist/win64/Setup.exe")" \
  "$(wine_path "$state/shots")"
cp "$state/shots/"*.png "$root/docs/pictures/"
# The high-contrast picture: the shipped skin as the toolkit draws it in the colours of High
# Contrast Black (Wine cannot switch the system's theme; see the README).
"$wine_run" "$state" "$build/tools/toolkit_demo/toolkit_demo.exe" render \
  "$(wine_path "$build/skins/resources_skin/skin.zip")" "$(wine_path "$state/contrast")" contrast >/dev/null
cp "$state/contrast/contrast-init-100.png" "$root/docs/pictures/4-high-contrast.png"
ls -l "$root/docs/pictures/"
