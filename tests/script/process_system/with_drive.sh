#!/bin/sh
# Runs a test with an extra fixed drive in the build's Wine prefix:
#   with_drive.sh WINE_RUN PREFIX LETTER FOLDER SUBFOLDER -- COMMAND [ARGS...]
# maps drive LETTER: to FOLDER (with SUBFOLDER made inside it) while COMMAND runs. Wine's
# mount manager reads the drives when the prefix's server starts, so the server is stopped
# before and after (the test must run alone: RUN_SERIAL).
set -eu
wine_run=$1 prefix=$2 letter=$3 folder=$4 subfolder=$5
shift 5
[ "${1:-}" = -- ] && shift
"$wine_run" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true  # makes the prefix on first use
"$wine_run" --stop
mkdir -p "$folder/$subfolder"
link="$prefix/dosdevices/$letter:"
ln -sfn "$folder" "$link"
status=0
"$@" || status=$?
rm -f "$link"
"$wine_run" --stop
# Start the server again here, inside this serial test: a server start runs wineboot, which
# starts the prefix's services and programs; the next test's first program has been seen to
# end at once when it raced that start.
"$wine_run" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
sleep 3
exit $status
