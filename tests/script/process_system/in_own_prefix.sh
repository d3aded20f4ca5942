#!/bin/sh
# Runs a program in a Wine prefix of its own (made on first use under STATE_DIR), then stops
# that prefix's server and display:
#   in_own_prefix.sh WINE_RUN STATE_DIR PROGRAM [ARGS...]
set -eu
wine_run=$1 state=$2
shift 2
status=0
"$wine_run" "$state" "$@" || status=$?
"$wine_run" "$state" --stop
exit $status
