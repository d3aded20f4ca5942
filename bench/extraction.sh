#!/usr/bin/env bash
# Extraction benchmark: a generated payload that packs to about 64 MB, the size of the shipped
# archive (executables and DLLs, thousands of small files in nested folders, large
# compressible and incompressible files), packed as add_installer() packs a payload
# (tools/pack-payload.sh: one solid LZMA2 archive in independent blocks, x86 filter), then
# unpacked under wine64 into an empty folder by
#   ours, resource mode: payload_bench.exe with the archive embedded as "_7Z" "APP.7Z"
#   ours, file mode:     the same program reading the archive file
#   7-Zip:               7za.exe (npm package 7zip-bin, win/x64), "x" into the folder, with its
#                        default threads and with one thread
#   NSIS:                an NSIS installer of the same folder (makensis, Target amd64-unicode,
#                        SetCompressor /SOLID lzma), installed silently (/S /D=...)
#   ours, whole install: an installer of the shipped scripts carrying this payload plus the
#                        sample product, installed silently into an emptied folder
#                        (everything the install script does, its 2 s pause included)
#   native 7zz:          the Linux 7zz unpacking the same archive (no Wine): the practical limit
#   ours, upgrade:       the whole install over the same install already in place, with the
#                        install journal (every file in the way renamed into the backup folder,
#                        removed at the commit) and without it (files overwritten in place)
#   floor:               a Wine program that only makes the payload's folders and files, one
#                        byte each with their time set, nothing decoded (bench_create_files):
#                        what Wine's per-file calls cost alone
# Prints the median wall time and peak memory (max RSS of the process) of several runs, the
# ratios against the peers and the goals, what packing in blocks costs in archive size, and
# then the same for a generated payload of about 1 GB (ours and 7za.exe, one run each;
# BENCH_LARGE=0 leaves it out). Environment: BENCH_BUILD_DIR (default build/win64),
# BENCH_RUNS (default 3), BENCH_CACHE (default ~/.cache/setup-engine-bench, holds 7zip-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build/win64}
runs=${BENCH_RUNS:-3}
large=${BENCH_LARGE:-1}
cache=${BENCH_CACHE:-$HOME/.cache/setup-engine-bench}
work=$build/bench/extraction
state=$work/wine
wine_run=$root/tools/wine/wine-run
winpath() { local p=${1//\//\\}; echo "Z:$p"; }
# shellcheck source=bench/lib/nsis.sh
source "$root/bench/lib/nsis.sh"
# The packing add_installer() uses by default, and its dictionary and block sizes.
dictionary=16m block=8m
pack() { bash "$root/tools/pack-payload.sh" 7zz "$build/host-tools/swaphead" "$1" "$2" "$3" "${4:-9}" $dictionary $block "${SOURCE_DATE_EPOCH:-315532800}"; }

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
  touch "$work/.payload-made"
}

mkdir -p "$work"
[ -f "$work/.payload-made" ] || { echo "making the payload (once)"; make_payload; }
# Packed on every run, so that a change of the packing shows; the single-block archive is
# the packing before blocks, for the size comparison.
pack "$work/payload" "$work/app-plain.7z" "$work/APP.7Z"
rm -f "$work/one-block.7z"
(cd "$work/payload" && 7zz a -bso0 -bsp0 -t7z -m0=LZMA2 -mx=9 -ms=on -mf=BCJ -mmt=2 "$work/one-block.7z" ./*)
nsis_installer "$work/payload" "$work/nsis-setup.exe"
cmake --build "$build" --target payload_bench sample_product bench_create_files >/dev/null
(cd "$work/payload" && find . -type f | sed 's|^\./||' | tr '/' '\\') > "$work/files.txt"
# The whole-install benchmark's payload: the generated files and the sample product.
install_payload=$build/bench/install/payload
rm -rf "$install_payload" && mkdir -p "$install_payload"
cp -a "$work/payload/." "$build/product/payload/." "$install_payload/"
cmake --build "$build" --target bench_install_installer bench_install_installer_no_journal >/dev/null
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
nsis_dir=$state/prefix/drive_c/bench/nsis
installer=$build/bench/install/bench_install_installer.exe
plain_installer=$build/bench/install/bench_install_installer_no_journal.exe
names=(ours-resource ours-file 7za 7za-1-thread nsis ours-install native-7zz baseline upgrade-journal upgrade-plain floor)
commands=(
  "$bench_exe resource $out_wine"
  "$bench_exe file $archive_wine $out_wine"
  "$sevenza x -y -bso0 -bsp0 -o$out_wine $archive_wine"
  "$sevenza x -y -bso0 -bsp0 -mmt=1 -o$out_wine $archive_wine"
  "$work/nsis-setup.exe /S /D=C:\\bench\\nsis"
  "$installer -path=C:\\bench\\ZUZeved /InstallSlience true"
  "7zz x -y -bso0 -bsp0 -o$out $work/app-plain.7z"
  "$bench_exe"  # the baseline: our program started with nothing to do
  # The same payload installed over itself, with and without the install journal; the
  # folder is installed first, untimed.
  "$installer -path=C:\\bench\\ZUZeved /InstallSlience true"
  "$plain_installer -path=C:\\bench\\ZUZeved /InstallSlience true"
  "$build/bench/bench_create_files.exe $(winpath "$work/files.txt") $out_wine")

# run NAME COMMAND...: one timed run ("wall_s peak_kb" in $work/time.txt); names starting
# with "native" run on the host, the others under Wine.
run() {
  local name=$1; shift
  if [[ $name == native* ]]; then
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  else
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$wine_run" "$state" "$@" >/dev/null 2>&1
  fi
}

# One run of each program per round, so that load from elsewhere falls on all of them;
# round 0 warms the caches and is not counted. Each run unpacks into an empty folder.
for n in "${names[@]}"; do : > "$work/$n.runs"; done
for round in $(seq 0 "$runs"); do
  for k in "${!names[@]}"; do
    rm -rf "$out" "$install_dir" "$nsis_dir" && mkdir -p "$out"
    if [[ ${names[$k]} == upgrade-* ]]; then
      # shellcheck disable=SC2086
      run setup ${commands[5]} || { echo "the install before ${names[$k]} failed" >&2; exit 1; }
    fi
    # shellcheck disable=SC2086  # the paths hold no spaces: word splitting is wanted
    run "${names[$k]}" ${commands[$k]} || { echo "${names[$k]} failed" >&2; exit 1; }
    case ${names[$k]} in
      baseline) ;;
      ours-install | upgrade-*)  # the payload plus what the install adds (uninstaller data, journal)
        got=$(find "$install_dir" -type f | wc -l)
        [ "$got" -ge "$install_files" ] || { echo "the install left $got of $install_files files" >&2; exit 1; }
        [ ! -e "$install_dir.backup" ] || { echo "${names[$k]} left its backup folder" >&2; exit 1; } ;;
      nsis)
        got=$(find "$nsis_dir" -type f | wc -l)
        [ "$got" -eq "$files" ] || { echo "nsis installed $got of $files files" >&2; exit 1; } ;;
      *)
        got=$(find "$out" -type f | wc -l)
        [ "$got" -eq "$files" ] || { echo "${names[$k]} unpacked $got of $files files" >&2; exit 1; } ;;
    esac
    if [ "$round" -gt 0 ]; then cat "$work/time.txt" >> "$work/${names[$k]}.runs"; fi
  done
done
rm -rf "$out" "$install_dir" "$nsis_dir"
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
seconds() { cut -d' ' -f1 "$work/$1.runs" | median; }
peak_kb() { cut -d' ' -f2 "$work/$1.runs" | median; }

printf 'payload %s MB in %d files; archive %s MB; largest solid block %s MB; %d runs each (medians)\n' \
  "$(mb "$payload_bytes")" "$files" "$(mb "$archive_bytes")" "$(mb "$largest_block")" "$runs"
one_block=$(stat -c %s "$work/one-block.7z")
printf 'packing in independent %s blocks (dictionary %s) costs %s MB over one block (dictionary 64m): %s MB, +%s%%\n' \
  "$block" "$dictionary" "$(mb $((archive_bytes - one_block)))" "$(mb "$one_block")" \
  "$(awk -v a="$archive_bytes" -v b="$one_block" 'BEGIN {printf "%.1f", 100 * (a - b) / b}')"
printf 'NSIS installer of the same folder: %s MB\n' "$(mb "$(stat -c %s "$work/nsis-setup.exe")")"
printf '%-16s %8s %9s %12s %12s %12s %12s\n' "" "wall s" "peak MB" "time/7za" "time/nsis" "time/native" "peak/7za"
for name in "${names[@]:0:7}"; do
  s=$(seconds "$name") kb=$(peak_kb "$name")
  printf '%-16s %8s %9s %12s %12s %12s %12s\n' "$name" "$s" "$(mb $((kb * 1024)))" "$(ratio "$s" "$(seconds 7za)")" \
    "$(ratio "$s" "$(seconds nsis)")" "$(ratio "$s" "$(seconds native-7zz)")" "$(ratio "$kb" "$(peak_kb 7za)")"
done
printf 'upgrade over the installed payload: with the install journal %s s (peak %s MB), without %s s (peak %s MB): %s\n' \
  "$(seconds upgrade-journal)" "$(mb $(($(peak_kb upgrade-journal) * 1024)))" "$(seconds upgrade-plain)" \
  "$(mb $(($(peak_kb upgrade-plain) * 1024)))" "$(ratio "$(seconds upgrade-journal)" "$(seconds upgrade-plain)")"
printf 'Wine floor (every file of the payload made, one byte each, nothing decoded): %s s; ours / floor %s, native 7zz / floor %s\n' \
  "$(seconds floor)" "$(ratio "$(seconds ours-resource)" "$(seconds floor)")" "$(ratio "$(seconds native-7zz)" "$(seconds floor)")"
ours=$(seconds ours-resource)
# shellcheck source=lib/goal.sh
source "$root/bench/lib/goal.sh"
echo "goals (ours, resource mode):"
goal "time / NSIS" "$(ratio "$ours" "$(seconds nsis)")" 0.60 x
goal "time / 7za" "$(ratio "$ours" "$(seconds 7za)")" 0.40 x
goal "time / native 7zz x" "$(ratio "$ours" "$(seconds native-7zz)")" 2.00 x
goal "peak memory / 7za" "$(ratio "$(peak_kb ours-resource)" "$(peak_kb 7za)")" 0.50 x
# Under Wine the program's image, its embedded archive included, is resident from the start
# (the idle program's peak); the extraction reads the archive in place and adds only its
# decoder memory: two LZMA2 blocks per decoder thread at most, plus fixed buffers.
baseline_kb=$(peak_kb baseline)
res_kb=$(peak_kb ours-resource)
printf 'idle program with its embedded archive (Wine baseline): %s MB; resource mode adds %s MB\n' \
  "$(mb $((baseline_kb * 1024)))" "$(mb $(((res_kb - baseline_kb) * 1024)))"

# The large payload: about 1 GB, packed the same way (level 1, which only changes the packing
# time), unpacked from the file by ours and by 7za.exe; memory must not grow with it.
[ "$large" = 1 ] || exit 0
big=$work/large
if [ ! -f "$big/.made" ]; then
  echo "making the 1 GB payload (once)"
  rm -rf "$big" && mkdir -p "$big/payload/media" "$big/payload/logs"
  head -c 700000000 /dev/urandom > "$big/payload/media/video.bin"
  for i in 1 2 3; do cp "$work/payload/data/service.log" "$big/payload/logs/service$i.log"; done
  yes 'a compressible line of a large log file 0123456789' | head -c 300000000 > "$big/payload/logs/big.log" || true
  cp -a "$work/payload/docs" "$big/payload/"
  pack "$big/payload" "$big/app-plain.7z" "$big/APP.7Z" 1
  touch "$big/.made"
fi
big_files=$(find "$big/payload" -type f | wc -l)
big_wine=$(winpath "$big/app-plain.7z")
for name in ours-file 7za; do
  rm -rf "$out" && mkdir -p "$out"
  case $name in
    ours-file) run large "$bench_exe" file "$big_wine" "$out_wine" ;;
    7za) run large "$sevenza" x -y -bso0 -bsp0 "-o$out_wine" "$big_wine" ;;
  esac || { echo "$name failed on the large payload" >&2; exit 1; }
  got=$(find "$out" -type f | wc -l)
  [ "$got" -eq "$big_files" ] || { echo "$name unpacked $got of $big_files files" >&2; exit 1; }
  read -r s kb < "$work/time.txt"
  eval "large_${name//-/_}=\"$s $kb\""
done
rm -rf "$out"
read -r ls lkb <<< "$large_ours_file"
read -r ps pkb <<< "$large_7za"
printf 'large payload %s MB in %d files, archive %s MB, one run each:\n' "$(mb "$(du -sb "$big/payload" | cut -f1)")" \
  "$big_files" "$(mb "$(stat -c %s "$big/app-plain.7z")")"
printf '  ours %s s %s MB, 7za %s s %s MB\n' "$ls" "$(mb $((lkb * 1024)))" "$ps" "$(mb $((pkb * 1024)))"
echo "goals (large payload, ours from the file):"
goal "time / 7za" "$(ratio "$ls" "$ps")" 0.40 x
goal "peak memory / 7za" "$(ratio "$lkb" "$pkb")" 0.50 x
