#!/usr/bin/env bash
# Window toolkit benchmark: from the skin package in memory to the first frame on screen
# (package, layout, fonts, images decoded or rasterised, frame presented), at 100 % and
# 200 %, and the peak working set it adds; beside a plain Win32 window of the same size
# that paints itself white, measured in the same run, the same Wine prefix and display.
# Each figure is the median of several runs, each run a new process.
#   bench/toolkit.sh [BUILD_DIR]   (default build/win64; BENCH_RUNS=n changes the count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BENCH_BUILD_DIR:-$root/build/win64}}" && pwd)
runs=${BENCH_RUNS:-15}
# The shipped skin package as the installer carries it (skin_package() in
# cmake/SkinImages.cmake: resources/skin with its pictures rendered at every scale).
cmake --build "$build" --target toolkit_bench skin_resources_skin >/dev/null
bench=$build/bench/toolkit_bench.exe
skin=$build/skins/resources_skin/skin.zip
# (grep reads the whole listing: with -q it could stop early and fail the pipe under pipefail)
if ! 7zz l "$skin" 2>/dev/null | grep 'Image/BkViewInit@200.png' >/dev/null; then
  echo "toolkit bench: $skin lacks the rendered pictures" >&2
  exit 1
fi

state=$build/bench-wine
"$root/tools/wine/wine-run" "$state" "$bench" plain 600 460 >/dev/null
trap '"$root/tools/wine/wine-run" "$state" --stop' EXIT
export WINEPREFIX=$state/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d" DISPLAY=$(cat "$state/display")
wine=/usr/lib/wine/wine64
skin_win=$("$wine" winepath -w "$skin" 2>/dev/null)

# shellcheck source=lib/quiet.sh
source "$root/bench/lib/quiet.sh"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall total mem
for _ in $(seq "$runs"); do
  for case in "skin 96" "plain 600 460" "skin 192" "plain 1200 920"; do
    set -- $case
    wait_for_quiet
    if [ "$1" = skin ]; then out=$("$wine" "$bench" skin "$skin_win" "$2"); key="toolkit $2"
    else out=$("$wine" "$bench" plain "$2" "$3"); key="plain $2x$3"; fi
    read -r w t m <<<"$out"
    wall[$key]+="$w "; total[$key]+="$t "; mem[$key]+="$m "
  done
done
get() { printf '%s\n' ${1} | median; }

echo "window toolkit: skin in memory to first frame on screen, median of $runs runs each (wine64, $(nproc) cores, shared machine)"
printf '%-24s %16s %22s %16s\n' "" "window ms" "process start ms" "peak added KiB"
for k in "toolkit 96" "plain 600x460" "toolkit 192" "plain 1200x920"; do
  printf '%-24s %16s %22s %16s\n' "$k" "$(get "${wall[$k]}")" "$(get "${total[$k]}")" "$(get "${mem[$k]}")"
done
# The goals compare what a user waits for: from the process start to the first frame. The
# window alone (skin in memory, or window creation, to the frame) is printed beside them.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
awk -v t="$(get "${wall[toolkit 96]}")" -v p="$(get "${wall[plain 600x460]}")" -v u="$(get "${wall[toolkit 192]}")" \
  -v q="$(get "${wall[plain 1200x920]}")" \
  'BEGIN { printf "%-24s %15.2fx at 100 %%, %.2fx at 200 %%\n", "window alone", t / p, u / q }'
echo "goals:"
# shellcheck source=lib/goal.sh
source "$root/bench/lib/goal.sh"
goal "toolkit / plain window, 100 % (time)" "$(ratio "$(get "${total[toolkit 96]}")" "$(get "${total[plain 600x460]}")")" 1.50 x
goal "toolkit / plain window, 200 % (time)" "$(ratio "$(get "${total[toolkit 192]}")" "$(get "${total[plain 1200x920]}")")" 1.50 x
goal "skin to frame at 200 %" "$(get "${wall[toolkit 192]}")" 150 " ms"
