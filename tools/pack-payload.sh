#!/usr/bin/env bash
# Packs a product folder the way installers carry it: one solid 7z archive, LZMA2 in
# independent blocks behind the x86 (BCJ) filter, so that two decoder threads can unpack
# blocks side by side, then the copy with its first two bytes exchanged.
#   pack-payload.sh 7ZZ SWAPHEAD DIR PLAIN_OUT SWAPPED_OUT LEVEL DICTIONARY BLOCK EPOCH [EXTRA_FILE...]
# LEVEL 0-9 (0 stores the files uncompressed); DICTIONARY and BLOCK are 7-Zip sizes such as
# 16m: the LZMA2 dictionary, and the unpacked size of each independent block. Each EXTRA_FILE
# (the bundled uninstaller) is stored uncompressed at the archive's top level, in a folder of
# its own: an install then copies it instead of decoding it, which is most of what bundling
# it costs an install's time (the download grows by what it would have packed away). DIR
# must not hold one of the same name. The archive is made from a copy of the folder whose
# entries all have the time EPOCH (the build's one clock, in seconds) and plain permissions:
# the same files give the same archive, whenever and wherever they were checked out or staged.
set -euo pipefail
sz=$1 swaphead=$2 dir=$3 plain=$4 swapped=$5 level=$6 dictionary=$7 block=$8 epoch=$9
shift 9
extras=()
for extra in "$@"; do
  name=$(basename "$extra")
  if [ -e "$dir/$name" ]; then
    echo "pack-payload.sh: $dir holds its own $name, which the build bundles; leave it out of the" \
         "payload folder or pass NO_UNINSTALLER to add_installer()" >&2
    exit 1
  fi
  extras+=("$(cd "$(dirname "$extra")" && pwd)/$name")
done
stage=$plain.stage
rm -rf "$stage"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/payload" "$stage/extras"
cp -RL "$dir"/. "$stage/payload"/
[ ${#extras[@]} -eq 0 ] || cp "${extras[@]}" "$stage/extras"/
chmod -R u=rwX,go=rX "$stage"
find "$stage" -exec touch -h -d "@$epoch" {} +
if [ "$level" = 0 ]; then
  method=(-m0=Copy -mx=0)
else
  method=(-m0=LZMA2:d=$dictionary:c=$block -mx="$level" -mf=BCJ -mmt=2)
fi
rm -f "$plain"
(cd "$stage/payload" && "$sz" a -bso0 -bsp0 -t7z -ms=on "${method[@]}" "$plain" ./*)
if [ ${#extras[@]} -gt 0 ]; then
  (cd "$stage/extras" && "$sz" a -bso0 -bsp0 -t7z -m0=Copy -mx=0 -mf=off "$plain" ./*)
fi
"$swaphead" "$plain" "$swapped"
