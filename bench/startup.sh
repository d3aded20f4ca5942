#!/usr/bin/env bash
# Start-up benchmark: a silent run of an installer whose five events do nothing, beside a
# win64 program that only starts and exits (the floor), both run the same way in the same
# session; then a silent install of a one-file payload (the install event unpacks it) beside
# an NSIS installer of the same file (Target amd64-unicode, /SOLID lzma, /S), and the same
# install as shipped, the product's uninstaller bundled, beside the NSIS installer that
# writes its own uninstaller too. A third program that only starts COM and GDI+ (a windowed
# run starts both, a silent run COM only) shows what Wine's loading and starting them costs.
# Figures are medians of several runs: wall time from the start of the Wine process to
# its exit, and its peak resident memory (max RSS from wait4, through GNU time; the Wine
# process is the Windows program's process, so Wine's own share is in both figures).
#   bench/startup.sh [BUILD_DIR]   (default build/win64; BENCH_RUNS=n changes the count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${BENCH_BUILD_DIR:-$root/build/win64}}" && pwd)
runs=${BENCH_RUNS:-11}
installer=$build/tests/installer/bench_startup_installer.exe
unpacker=$build/tests/installer/bench_unpack_installer.exe
shipped=$build/tests/installer/bench_shipped_installer.exe
trivial=$build/tests/installer/bench_trivial_program.exe
services=$build/tests/installer/bench_com_gdiplus_program.exe
for f in "$installer" "$unpacker" "$shipped" "$trivial" "$services"; do
  [ -f "$f" ] || { echo "startup bench: $f is not built" >&2; exit 1; }
done

# shellcheck source=bench/lib/nsis.sh
source "$root/bench/lib/nsis.sh"
nsis=$build/bench-nsis/one-file-setup.exe
mkdir -p "$(dirname "$nsis")"
nsis_installer "$root/tests/installer/payload" "$nsis"
nsis_shipped=$build/bench-nsis/one-file-uninstaller-setup.exe
nsis_installer "$root/tests/installer/payload" "$nsis_shipped" uninstaller

state=$build/bench-wine
# One call through wine-run makes the prefix and starts the wineserver and the display;
# the measured runs then call the Wine loader directly, without the wrapper's own work.
"$root/tools/wine/wine-run" "$state" "$trivial" >/dev/null
trap '"$root/tools/wine/wine-run" "$state" --stop' EXIT
export WINEPREFIX=$state/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d" DISPLAY=$(cat "$state/display")
wine=/usr/lib/wine/wine64

# measure PROGRAM ARGS... -> "wall_ms peak_kib"
measure() {
  local out start end
  out=$(mktemp)
  wait_for_quiet
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$out" "$wine" "$@" </dev/null >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(tail -n 1 "$out")"
  rm -f "$out"
}

# shellcheck source=lib/quiet.sh
source "$root/bench/lib/quiet.sh"
# shellcheck source=lib/goal.sh
source "$root/bench/lib/goal.sh"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure "$trivial" >/dev/null                       # warm the file cache for both
measure "$installer" /InstallSlience true >/dev/null
measure "$services" >/dev/null
drive_c=$WINEPREFIX/drive_c
measure "$unpacker" /InstallSlience true >/dev/null
measure "$nsis" /S '/D=C:\h1-bench-nsis' >/dev/null
measure "$shipped" /InstallSlience true >/dev/null
measure "$nsis_shipped" /S '/D=C:\h1-bench-nsis-shipped' >/dev/null
inst_wall=() inst_mem=() triv_wall=() triv_mem=() serv_wall=() serv_mem=()
unp_wall=() unp_mem=() nsis_wall=() nsis_mem=() ship_wall=() ship_mem=() nship_wall=() nship_mem=()
for _ in $(seq "$runs"); do
  read -r w m < <(measure "$installer" /InstallSlience true); inst_wall+=("$w"); inst_mem+=("$m")
  read -r w m < <(measure "$trivial"); triv_wall+=("$w"); triv_mem+=("$m")
  read -r w m < <(measure "$services"); serv_wall+=("$w"); serv_mem+=("$m")
  rm -rf "$drive_c/h1-bench-unpack" "$drive_c/h1-bench-nsis" "$drive_c/h1-bench-shipped" "$drive_c/h1-bench-nsis-shipped"
  read -r w m < <(measure "$unpacker" /InstallSlience true); unp_wall+=("$w"); unp_mem+=("$m")
  read -r w m < <(measure "$nsis" /S '/D=C:\h1-bench-nsis'); nsis_wall+=("$w"); nsis_mem+=("$m")
  read -r w m < <(measure "$shipped" /InstallSlience true); ship_wall+=("$w"); ship_mem+=("$m")
  read -r w m < <(measure "$nsis_shipped" /S '/D=C:\h1-bench-nsis-shipped'); nship_wall+=("$w"); nship_mem+=("$m")
  for d in h1-bench-unpack h1-bench-nsis h1-bench-shipped h1-bench-nsis-shipped; do
    cmp -s "$drive_c/$d/readme.txt" "$root/tests/installer/payload/readme.txt" ||
      { echo "startup bench: $d did not install readme.txt" >&2; exit 1; }
  done
  for d in h1-bench-shipped h1-bench-nsis-shipped; do
    [ -s "$drive_c/$d/Uninstall.exe" ] || { echo "startup bench: $d did not write Uninstall.exe" >&2; exit 1; }
  done
done
iw=$(printf '%s\n' "${inst_wall[@]}" | median); im=$(printf '%s\n' "${inst_mem[@]}" | median)
tw=$(printf '%s\n' "${triv_wall[@]}" | median); tm=$(printf '%s\n' "${triv_mem[@]}" | median)
sw=$(printf '%s\n' "${serv_wall[@]}" | median); sm=$(printf '%s\n' "${serv_mem[@]}" | median)
uw=$(printf '%s\n' "${unp_wall[@]}" | median); um=$(printf '%s\n' "${unp_mem[@]}" | median)
nw=$(printf '%s\n' "${nsis_wall[@]}" | median); nm=$(printf '%s\n' "${nsis_mem[@]}" | median)
pw=$(printf '%s\n' "${ship_wall[@]}" | median); pm=$(printf '%s\n' "${ship_mem[@]}" | median)
qw=$(printf '%s\n' "${nship_wall[@]}" | median); qm=$(printf '%s\n' "${nship_mem[@]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "start-up: median of $runs runs each under wine64 ($(nproc) cores)"
printf '%-44s %10s %16s\n' "" "wall ms" "peak RSS KiB"
printf '%-44s %10s %16s\n' "installer, silent, events do nothing" "$iw" "$im"
printf '%-44s %10s %16s\n' "trivial win64 program (floor)" "$tw" "$tm"
printf '%-44s %10s %16s\n' "program starting only COM and GDI+" "$sw" "$sm"
printf '%-44s %10s %16s\n' "installer, silent, unpacks one file" "$uw" "$um"
printf '%-44s %10s %16s\n' "NSIS installer, silent, one file" "$nw" "$nm"
printf '%-44s %10s %16s\n' "installer, one file and its uninstaller" "$pw" "$pm"
printf '%-44s %10s %16s\n' "NSIS, one file and its uninstaller" "$qw" "$qm"
printf '%-44s %9sx %15sx\n' "installer / floor" "$(ratio "$iw" "$tw")" "$(ratio "$im" "$tm")"
printf '%-44s %9sx %15sx\n' "installer / COM and GDI+ only" "$(ratio "$iw" "$sw")" "$(ratio "$im" "$sm")"
printf '%-44s %9sx %15sx\n' "installer / NSIS, one file" "$(ratio "$uw" "$nw")" "$(ratio "$um" "$nm")"
echo "goals:"
goal "installer start / floor (time)" "$(ratio "$iw" "$tw")" 1.50 x
goal "one file with its uninstaller / NSIS (time)" "$(ratio "$pw" "$qw")" 0.80 x
