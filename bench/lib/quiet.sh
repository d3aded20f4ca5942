# Sourced by the start-up and window benchmarks. A Wine program that exits leaves the
# wineserver and the X server tens of milliseconds of work (its windows, its process), which
# lands on whatever runs next: measured back to back, a run after the plain window started about 25 ms later
# than a run after the skinned one, so the order of the runs showed up in their ratio.
#
# wait_for_quiet: returns once the wineserver and Xvfb have used no processor time for
# two samples in a row (60 ms), or after 3 s.
wait_for_quiet() {
  local pids ticks last="" still=0 i
  pids=$(pgrep -d ' ' -x 'wineserver64|wineserver|Xvfb' || true)
  [ -n "$pids" ] || return 0
  for i in $(seq 100); do
    # utime and stime, fields 14 and 15 of /proc/PID/stat (the name in field 2 has no spaces here)
    ticks=$(for p in $pids; do cat "/proc/$p/stat" 2>/dev/null; done | awk '{ s += $14 + $15 } END { print s }')
    if [ "$ticks" = "$last" ]; then
      still=$((still + 1))
      [ "$still" -ge 2 ] && return 0
    else
      still=0
    fi
    last=$ticks
    sleep 0.03
  done
}
