#!/usr/bin/env bash
# Window start-up benchmark: from the start of the installer without arguments (what a
# double-click does) to the first frame of its first view on the screen, beside a plain
# Win32 window of the same size that paints one colour, both timed the same way by
# bench_first_frame in the same Wine session and display. Figures are medians of several
# runs, in milliseconds.
#   bench/window.sh [BUILD_DIR]   (default build/win64; BENCH_RUNS=n changes the count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BENCH_BUILD_DIR:-$root/build/win64}}" && pwd)
runs=${BENCH_RUNS:-11}
cmake --build "$build" --target bench_first_frame bench_plain_window Setup >/dev/null
timer=$build/bench/bench_first_frame.exe
plain=$build/bench/bench_plain_window.exe
installer=$root/dist/win64/Setup.exe

state=$build/bench-wine
# One call through wine-run makes the prefix and starts the wineserver and the display; the
# measured runs then call the Wine loader directly, without the wrapper's own work.
"$root/tools/wine/wine-run" "$state" cmd /c exit 0 >/dev/null 2>&1
trap '"$root/tools/wine/wine-run" "$state" --stop' EXIT
export WINEPREFIX=$state/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d" DISPLAY=$(cat "$state/display")
wine=/usr/lib/wine/wine64

# shellcheck source=lib/quiet.sh
source "$root/bench/lib/quiet.sh"
frame() { wait_for_quiet; "$wine" "$timer" "$1" "$2" </dev/null 2>/dev/null | tr -d '\r'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frame CDlgInstall "$installer" >/dev/null || true     # warm the file cache for both
frame PlainBenchWindow "$plain" >/dev/null || true
window=() plainw=()
for _ in $(seq "$runs"); do
  window+=("$(frame CDlgInstall "$installer")")
  plainw+=("$(frame PlainBenchWindow "$plain")")
done
w=$(printf '%s\n' "${window[@]}" | median)
p=$(printf '%s\n' "${plainw[@]}" | median)

echo "window start-up to the first painted frame: median of $runs runs each under wine64 ($(nproc) cores)"
printf '%-46s %10s\n' "" "ms"
printf '%-46s %10s\n' "installer, first view (Setup.exe, no arguments)" "$w"
printf '%-46s %10s\n' "plain Win32 window, 600 x 460" "$p"
echo "goals:"
# shellcheck source=lib/goal.sh
source "$root/bench/lib/goal.sh"
goal "installer's first view / plain window (time)" "$(awk -v w="$w" -v p="$p" 'BEGIN { printf "%.2f", w / p }')" 1.50 x
goal "installer's first view on the screen" "$w" 300 " ms"
