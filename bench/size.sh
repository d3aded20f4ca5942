#!/usr/bin/env bash
# Size benchmark: the win32 engine as shipped (the shipped skin, a one-file payload), its
# sections, and what each library costs in it, read from the linker's map; beside it the
# NSIS stub of the same compressor, the peer a download is compared with.
#   bench/size.sh [WIN32_BUILD_DIR]   (default build/win32)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
exe=$build/tests/installer/bench_unpack_installer.exe
map=$build/tests/installer/bench_unpack_installer.map
cmake --build "$build" --target bench_unpack_installer >/dev/null ||
  { echo "size bench: building bench_unpack_installer in $build failed" >&2; exit 1; }
[ -f "$map" ] || { echo "size bench: no link map $map" >&2; exit 1; }

kb() { awk -v b="$1" 'BEGIN {printf "%.0f", b / 1024}'; }
size=$(stat -c %s "$exe")
mib=$(awk -v b="$size" 'BEGIN {printf "%.2f", b / 1048576}')
printf 'engine (win32, one-file payload, shipped skin): %s KB = %s MB\n' "$(kb "$size")" "$mib"
# Hexadecimal to a number, for awk versions without strtonum (Debian's mawk).
hex='function hex(s,  v, i) { v = 0; sub(/^0x/, "", s); s = tolower(s)
  for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }'
i686-w64-mingw32-objdump -h "$exe" | awk "$hex"' $2 ~ /^\./ {printf "  %-10s %8d KB\n", $2, hex($3) / 1024}'

# Input sections kept in the image (after the map's "Linker script and memory map" line),
# summed per library: lib<name>.a, or the object files of the executable itself. With
# link-time optimisation the engine and the libraries built with it come out of the link's
# own objects (<tmp>.ltrans<n>.ltrans.o), as one sum; the libraries named are the others.
echo "what each library costs (code, data, unwind tables; sections kept after --gc-sections):"
awk "$hex"'
  /^Linker script and memory map/ {on = 1; next}
  !on {next}
  # " .text  0xADDR  0xSIZE file" or, after a long section name, "  0xADDR  0xSIZE file".
  {
    n = split($0, f, /[ \t]+/)
    for (i = 1; i <= n; i++) if (f[i] ~ /^0x[0-9a-f]+$/ && f[i + 1] ~ /^0x[0-9a-f]+$/ && i + 2 <= n) {
      file = f[i + 2]
      for (j = i + 3; j <= n; j++) file = file " " f[j]
      if (file !~ /[\/(]/) break
      lib = file
      if (match(file, /lib[^\/]*\.a\(/)) lib = substr(file, RSTART, RLENGTH - 1)
      else if (file ~ /\.ltrans\.o$/) lib = "(optimised at link time)"
      else if (file ~ /\.obj$|\.o$/) lib = "(the executable)"
      else if (file ~ /\.res$/) lib = "(resources)"
      sum[lib] += hex(f[i + 1])
      break
    }
  }
  END {for (l in sum) if (sum[l] >= 1024) printf "%10d %s\n", sum[l], l}
' "$map" | sort -rn | awk '{n = $1; sub(/^ *[0-9]+ /, ""); printf "  %8d KB  %s\n", n / 1024, $0}'

echo "goals:"
# shellcheck source=lib/goal.sh
source "$root/bench/lib/goal.sh"
goal "win32 engine, no packer (size)" "$mib" 1.50 " MB"
stub=/usr/share/nsis/Stubs/lzma_solid-x86-unicode
[ -f "$stub" ] && printf 'NSIS stub (lzma_solid-x86-unicode): %s KB\n' "$(kb "$(stat -c %s "$stub")")"
