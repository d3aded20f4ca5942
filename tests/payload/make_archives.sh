#!/usr/bin/env bash
# Builds the archives the payload tests read, from input trees made here.
#   make_archives.sh 7ZZ SWAPHEAD OUTDIR
set -euo pipefail
sz=$1 swaphead=$2 out=$3
in=$out/in
rm -rf "$out"
mkdir -p "$in"

pack() {  # pack ARCHIVE INPUT_DIR 7ZZ_SWITCHES...
  local archive=$1 dir=$2; shift 2
  (cd "$dir" && "$sz" a -bso0 -bsp0 -t7z "$@" "$out/$archive" ./*)
}

# Nested names, folders with and without files, an empty file, a read-only file, a binary.
mkdir -p "$in/basic/a/b" "$in/basic/emptydir"
printf 'nested file\n' > "$in/basic/a/b/c.txt"
printf 'top level\n' > "$in/basic/top.txt"
: > "$in/basic/empty.dat"
printf 'read-only file\n' > "$in/basic/readonly.txt"
seq 1 2000 | sed 's/^/entry line /' > "$in/basic/a/list.txt"
head -c 3000 /dev/urandom > "$in/basic/a/noise.bin"
find "$in/basic" -exec touch -h -d '2021-03-04 05:06:07.1234567 UTC' {} +
chmod 444 "$in/basic/readonly.txt"

pack basic.7z "$in/basic" -m0=LZMA2 -mx=5 -ms=on
"$swaphead" "$out/basic.7z" "$out/basic.swapped"

# The same tree through every coder the decoder must read; Deflate it must refuse.
pack copy.7z "$in/basic" -m0=Copy
pack lzma.7z "$in/basic" -m0=LZMA -mhc=off
pack ppmd.7z "$in/basic" -m0=PPMd
pack bcj.7z "$in/basic" -m0=BCJ -m1=LZMA2
pack arm.7z "$in/basic" -m0=ARM -m1=LZMA2
pack bcj2.7z "$in/basic" -m0=BCJ2 -m1=LZMA:d25 -m2=LZMA:d19 -m3=LZMA:d19 -mb0:1 -mb0s1:2 -mb0s2:3
pack deflate.7z "$in/basic" -m0=Deflate
"$swaphead" "$out/deflate.7z" "$out/deflate.swapped"

# Stored names and an uncompressed header, so tests can rewrite a name in place.
mkdir -p "$in/names"
printf 'first\n' > "$in/names/a_first.txt"
printf 'placeholder\n' > "$in/names/placeholder.tx"
printf 'last\n' > "$in/names/z_last.txt"
pack names.7z "$in/names" -m0=Copy -mhc=off -ms=off

# Entries larger than one 4 MiB write.
mkdir -p "$in/large"
yes 'a compressible line of a large log file 0123456789' | head -c 9437184 > "$in/large/large.log" || true
head -c 5242881 /dev/urandom > "$in/large/random.bin"
pack large.7z "$in/large" -m0=LZMA2 -mx=1 -ms=on

# One solid block larger than the memory the streaming tests allow the extraction, through
# each streaming coder chain, with a 1 MiB dictionary; "blocks" is LZMA2 in independent
# 2 MiB blocks, which the multithreaded decoder unpacks in parallel.
mkdir -p "$in/stream"
yes 'a compressible line of a large log file 0123456789' | head -c 16777216 > "$in/stream/big.log" || true
head -c 3145728 /dev/urandom > "$in/stream/random.bin"
printf 'small file after the large ones\n' > "$in/stream/tail.txt"
pack stream-lzma.7z "$in/stream" -m0=LZMA:d=1m -ms=on -mmt=1
pack stream-lzma2.7z "$in/stream" -m0=LZMA2:d=1m -ms=on -mmt=1
pack stream-blocks.7z "$in/stream" -m0=LZMA2:d=1m:c=2m -ms=on -mmt=2
pack stream-bcj.7z "$in/stream" -m0=BCJ -m1=LZMA2:d=1m -ms=on -mmt=1
pack stream-copy.7z "$in/stream" -m0=Copy

# Files each in folders of their own, stored without folder entries (the folders are made as
# the files' parents), more of them than the extraction makes ready ahead of the one it writes.
mkdir -p "$in/ahead"
for i in $(seq 10 59); do
  mkdir -p "$in/ahead/f$i/sub"
  printf 'file %d\n' "$i" > "$in/ahead/f$i/sub/$i.txt"
done
(cd "$in/ahead" && "$sz" a -bso0 -bsp0 -t7z -m0=LZMA2 -ms=on "$out/ahead.7z" f*/sub/*.txt)

# A resource written byte for byte: every byte value, zeros included.
for i in $(seq 0 255); do printf "\\$(printf '%03o' "$i")"; done > "$out/blob.bin"
