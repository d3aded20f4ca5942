#!/bin/sh
# Runs a test with a small drive in the build's Wine prefix:
#   with_small_drive.sh WINE_RUN PREFIX LETTER FOLDER SIZE -- COMMAND [ARGS...]
# mounts a tmpfs of SIZE (mount's size=, e.g. 8m) on FOLDER, maps it as drive LETTER: with
# with_drive.sh and runs COMMAND with INSTALL_TEST_SMALL_DRIVE=LETTER: in its environment;
# unmounts afterwards. Mounting takes root; where it is refused the test is skipped (exit
# code 77) with the reason. The root is closed to other users (mode 0755), as a fixed disk's
# root is: an elevated install refuses a folder below one anybody may change.
set -eu
wine_run=$1 prefix=$2 letter=$3 folder=$4 size=$5
shift 5
[ "${1:-}" = -- ] && shift
here=$(cd "$(dirname "$0")/../script/process_system" && pwd)
mkdir -p "$folder"
if ! error=$(mount -t tmpfs -o "size=$size,mode=0755" tmpfs "$folder" 2>&1); then
  echo "with_small_drive.sh: cannot mount a $size tmpfs on $folder ($error): the test is skipped"
  exit 77
fi
status=0
INSTALL_TEST_SMALL_DRIVE="$(echo "$letter" | tr a-z A-Z):" \
  "$here/with_drive.sh" "$wine_run" "$prefix" "$letter" "$folder" "" -- "$@" || status=$?
umount "$folder" || umount -l "$folder"
exit $status
