#!/usr/bin/env bash
# Extraction benchmark: a generated payload that packs to about 64 MB, the size of the shipped
# archive (executables and DLLs, thousands
# of small files in nested folders, large compressible and incompressible files), packed
# as the installer packs its payload (one solid LZMA2 archive, x86 filter for executables),
# unpacked under wine64 into an empty folder by
#   ours, resource mode: payload_bench.exe with the archive embedded as "_7Z" "APP.7Z"
#   ours, file mode:     the same program reading the archive file
#   7-Zip:               7za.exe (npm package 7zip-bin, win/x64), "x" into the folder, with its
#                        default threads and with one thread (our decoder uses one)
#   ours, whole install: an installer of the shipped scripts carrying this payload plus the
#                        sample product, installed silently into an emptied folder
#                        (everything the install script does, its 2 s pause included)
# Prints the median wall time and peak memory (max RSS of the Wine process) of several runs
# and the ratio ours/7-Zip. Environment: BENCH_BUILD_DIR (default build/win64), BENCH_RUNS
# (default 3), BENCH_CACHE (default ~/.cache/setup-engine-bench, holds 7zip-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build/win64}
runs=${BENCH_RUNS:-3}
cache=${BENCH_CACHE:-$HOME/.cache/setup-engine-bench}
work=$build/bench/extraction
state=$work/wine
wine_run=$root/tools/wine/wine-run
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# Payload, made once per build folder.
make_payload() {
  local p=$work/payload
  rm -rf "$p" && mkdir -p "$p/bin" "$p/lib" "$p/data" "$p/docs" "$p/sdk" "$p/media"
  local dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  for d in shell32 comctl32 msi gdiplus msvcrt; do cp "$dlls/$d.dll" "$p/lib/"; done
  for exe in tests/lua/lua_test_runner.exe tools/debugrun/debugrun.exe; do
    [ -f "$build/$exe" ] && cp "$build/$exe" "$p/bin/"
  done
  cp "$dlls/notepad.exe" "$dlls/regedit.exe" "$dlls/cmd.exe" "$p/bin/"
  # Small text files in nested folders: C headers under 40 KB from the MinGW-w64 and the
  # system include trees; names that differ only in case would collide on Windows (sed,
  # unlike head, reads its whole input: no broken pipe).
  (cd /usr/share/mingw-w64/include && find . -type f -name '*.h' -size -40k | sort | sed -n '1,2500p' |
     tar -cf - -T - | tar -xf - -C "$p/docs")
  (cd /usr/include && find . -type f -name '*.h' -size -40k | sort | awk '!seen[tolower($0)]++' | sed -n '1,2000p' |
     tar -cf - -T - | tar -xf - -C "$p/sdk")
  # Large compressible files: a log and a table.
  seq 1 60000 | awk '{printf "2026-01-01 12:%02d:%02d.%03d [worker-%d] INFO request %d served in %d ms\n", ($1/60)%60, $1%60, $1%1000, $1%8, $1*7, $1%97}' > "$p/data/service.log"
  seq 1 60000 | awk '{printf "%d;item-%d;%d.%02d;category-%d;%s\n", $1, $1, $1%1000, $1%100, $1%40, ($1%3 ? "active" : "retired")}' > "$p/data/catalog.csv"
  # Incompressible files, like already compressed media.
  head -c 40000000 /dev/urandom > "$p/media/intro.mp4"
  head -c 15000000 /dev/urandom > "$p/media/sounds.pak"
  for i in $(seq 1 200); do head -c $((2000 + i * 37)) /dev/urandom > "$p/media/icon$i.png"; done
  rm -f "$work/app-plain.7z"
  (cd "$p" && 7zz a -bso0 -bsp0 -t7z -m0=LZMA2 -mx=9 -ms=on -mf=on "$work/app-plain.7z" ./*)
  "$build/host-tools/swaphead" "$work/app-plain.7z" "$work/APP.7Z"
  touch "$work/.payload-ready"
}

mkdir -p "$work"
[ -f "$work/.payload-ready" ] || { echo "making the payload (once)"; make_payload; }
cmake --build "$build" --target payload_bench sample_product >/dev/null
# The whole-install benchmark's payload: the generated files and the sample product.
install_payload=$build/bench/install/payload
rm -rf "$install_payload" && mkdir -p "$install_payload"
cp -a "$work/payload/." "$build/product/payload/." "$install_payload/"
cmake --build "$build" --target bench_install_installer >/dev/null
install_files=$(find "$install_payload" -type f | wc -l)

sevenza=$cache/7za.exe
if [ ! -f "$sevenza" ]; then
  mkdir -p "$cache"
  (cd "$cache" && npm pack --silent 7zip-bin >/dev/null && tar -xzf 7zip-bin-*.tgz package/win/x64/7za.exe &&
     mv package/win/x64/7za.exe 7za.exe && rm -rf package) || { echo "7zip-bin is not available: no peer"; exit 1; }
fi

payload_bytes=$(du -sb "$work/payload" | cut -f1)
archive_bytes=$(stat -c %s "$work/app-plain.7z")
files=$(find "$work/payload" -type f | wc -l)
# Largest solid block: the sum of the sizes of the files in one block.
largest_block=$(7zz l -slt "$work/app-plain.7z" | awk '
  /^Size = / {size=$3} /^Block = / {sum[$3]+=size} END {m=0; for (b in sum) if (sum[b]>m) m=sum[b]; print m}')

trap '"$wine_run" "$state" --stop >/dev/null 2>&1 || true' EXIT
"$wine_run" "$state" cmd /c exit 0 >/dev/null 2>&1 || true

out=$work/out
bench_exe=$build/tests/payload/payload_bench.exe
archive_wine=$(winpath "$work/app-plain.7z")
out_wine=$(winpath "$out")
install_dir=$state/prefix/drive_c/bench/ZUZeved
installer=$build/bench/install/bench_install_installer.exe
names=(ours-resource ours-file 7za 7za-1-thread ours-install baseline)
commands=(
  "$bench_exe resource $out_wine"
  "$bench_exe file $archive_wine $out_wine"
  "$sevenza x -y -bso0 -bsp0 -o$out_wine $archive_wine"
  "$sevenza x -y -bso0 -bsp0 -mmt=1 -o$out_wine $archive_wine"
  "$installer -path=C:\\bench\\ZUZeved /InstallSlience true"
  "$bench_exe")  # the baseline: our program started with nothing to do
# One run of each program per round, so that load from elsewhere falls on all of them;
# round 0 warms the caches and is not counted. Each run unpacks into an empty folder.
for n in "${names[@]}"; do : > "$work/$n.runs"; done
for round in $(seq 0 "$runs"); do
  for k in "${!names[@]}"; do
    rm -rf "$out" "$install_dir" && mkdir -p "$out"
    # shellcheck disable=SC2086  # the paths hold no spaces: word splitting is wanted
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$wine_run" "$state" ${commands[$k]} >/dev/null 2>&1 ||
      { echo "${names[$k]} failed" >&2; exit 1; }
    case ${names[$k]} in
      baseline) ;;
      ours-install)  # the payload plus what the install adds (uninstaller data, journal)
        got=$(find "$install_dir" -type f | wc -l)
        [ "$got" -ge "$install_files" ] || { echo "the install left $got of $install_files files" >&2; exit 1; } ;;
      *)
        got=$(find "$out" -type f | wc -l)
        [ "$got" -eq "$files" ] || { echo "${names[$k]} unpacked $got of $files files" >&2; exit 1; } ;;
    esac
    if [ "$round" -gt 0 ]; then cat "$work/time.txt" >> "$work/${names[$k]}.runs"; fi
  done
done
rm -rf "$out" "$install_dir"
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
printf 'payload %s MB in %d files; archive %s MB; largest solid block %s MB; %d runs each (medians)\n' \
  "$(mb "$payload_bytes")" "$files" "$(mb "$archive_bytes")" "$(mb "$largest_block")" "$runs"
peer_s=$(cut -d' ' -f1 "$work/7za.runs" | median)
peer_kb=$(cut -d' ' -f2 "$work/7za.runs" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
printf '%-16s %8s %9s %15s %15s\n' "" "wall s" "peak MB" "time / 7za" "peak / 7za"
for name in "${names[@]:0:5}"; do
  s=$(cut -d' ' -f1 "$work/$name.runs" | median)
  kb=$(cut -d' ' -f2 "$work/$name.runs" | median)
  printf '%-16s %8s %9s %15s %15s\n' "$name" "$s" "$(mb $((kb * 1024)))" "$(ratio "$s" "$peer_s")" "$(ratio "$kb" "$peer_kb")"
done
# Under Wine the program's image, its embedded archive included, is resident from the start,
# so the idle program's peak holds the first copy of the archive; what the call adds is the
# private copy and the unpacked block.
bound=$((2 * archive_bytes + largest_block))
call_bound=$((archive_bytes + largest_block))
baseline_kb=$(cut -d' ' -f2 "$work/baseline.runs" | median)
res_kb=$(cut -d' ' -f2 "$work/ours-resource.runs" | median)
printf 'memory bound, archive twice + largest block: %s MB\n' "$(mb $bound)"
printf '  idle program with its embedded archive (Wine baseline): %s MB\n' "$(mb $((baseline_kb * 1024)))"
printf '  resource mode above that baseline: %s MB (bound: private copy + largest block = %s MB)\n' \
  "$(mb $(((res_kb - baseline_kb) * 1024)))" "$(mb $call_bound)"
