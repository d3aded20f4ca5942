# Sourced by the benchmarks: one line per goal, with the figure and ✓ or ✗, so that a run
# of ./build.sh bench shows at a glance where the engine stands.
#
# goal NAME FIGURE LIMIT [UNIT]: FIGURE at most LIMIT meets the goal, e.g.
#   goal "time / NSIS, one file with its uninstaller" 0.74 0.80 x
# prints "  ✓ time / NSIS, one file with its uninstaller        0.74x (goal <= 0.80x)".
goal() {
  local name=$1 figure=$2 limit=$3 unit=${4:-}
  awk -v n="$name" -v f="$figure" -v l="$limit" -v u="$unit" 'BEGIN {
    mark = (f + 0 <= l + 0) ? "\342\234\223" : "\342\234\227"
    printf "  %s %-48s %8s%s (goal <= %s%s)\n", mark, n, f, u, l, u }'
}
