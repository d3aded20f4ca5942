#!/usr/bin/env bash
# The demo: installs the win64 sample product through its window in a fresh Wine prefix, as
# a person does after a double-click (first view, install button, progress, completion view,
# start button; a screenshot of each view), with loopback statistics servers standing in for
# the real ones, and shows what the install left behind: the installer's debug output and
# exit code, the installed files, the log file, the registry values, the shortcuts, the
# service and the install report the servers received. Then it uninstalls the product with
# its Uninstall.exe, silently, and shows the difference between the prefix before the
# install and after the uninstall (and a restart, which carries out the deletions the
# uninstaller left for it): files under C:, the HKLM and HKCU hives, services.
# Expects a configured build/win64 (./build.sh demo makes it); DEMO_BUILD_DIR and
# DEMO_STATE_DIR choose other folders.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${DEMO_BUILD_DIR:-$root/build/win64}
state=${DEMO_STATE_DIR:-$root/build/demo}
wine_run=$root/tools/wine/wine-run
step() { printf '\n== %s\n' "$*"; }

cmake --build "$build" --target demo_installer debugrun window_demo prefix_snapshot >/dev/null
installer=$build/tools/demo/Setup.exe
shots=$state/screenshots
wine_path() { local p=$1; echo "Z:${p//\//\\}"; }

step "installing $installer through its window in a fresh Wine prefix ($state)"
"$wine_run" "$state" --stop >/dev/null 2>&1 || true
rm -rf "$state"
"$wine_run" "$state" cmd /c exit 0 >/dev/null 2>&1   # makes the prefix
trap '"$wine_run" "$state" --stop >/dev/null 2>&1 || true' EXIT

step "the window, driven through its accessibility interface; the installer's debug output and exit code"
touch "$state/before-install"
snapshot=$build/tools/snapshot/prefix_snapshot.exe
# Wine's own bookkeeping, which its restart and its console rewrite whatever a program does:
# the font names (registered again in the locale's language), the console's settings, the
# device classes (display, monitors) and the 32-bit Run key that a restart writes again.
wine_own=(--skip 'HKCU\Console' --skip 'HKCU\Software\Wine\Fonts'
  --skip 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts'
  --skip 'HKLM\Software\Microsoft\Windows\CurrentVersion\Fonts'
  --skip 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Run'
  --skip 'HKLM\System\CurrentControlSet\Control\Class')
"$wine_run" "$state" "$snapshot" save "$(wine_path "$state/before.snapshot")" "${wine_own[@]}"
mkdir -p "$shots"
rc=0
python3 "$root/tests/stats/loopback_server.py" --state "$state/servers" -- \
  "$wine_run" "$state" "$build/tools/demo/window_demo.exe" "$(wine_path "$installer")" "$(wine_path "$shots")" || rc=$?
"$wine_run" "$state" --stop >/dev/null 2>&1 || true

step "screenshots of the three views"
ls -1 "$shots"/*.png

drive_c=$state/prefix/drive_c
step "installed files (C:\\Program Files\\ZUZeved)"
(cd "$drive_c/Program Files/ZUZeved" && find . -type f -printf '%10s  %P\n' | sort -k2)

step "log file"
for log in "$drive_c"/users/*/Temp/Install_*.log; do
  [ -e "$log" ] && { echo "${log#"$drive_c"/}:"; cat "$log"; }
done

step "registry values"
python3 "$root/tools/demo/show_registry.py" "$state/prefix" \
  'HKLM\Software\ZUZeved' \
  'HKCU\Software\ZUZeved' \
  'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZUZeved' \
  'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' \
  'HKLM\System\CurrentControlSet\Services\RUZeruzAdo'

step "shortcuts (link file: the paths it holds)"
find "$drive_c" -name '*.lnk' -newer "$state/before-install" | sort | while read -r link; do
    echo "${link#"$drive_c"/}:"
    strings -n 8 -e l "$link" | sed 's/^/    /'
    strings -n 8 "$link" | grep -i ':\\' | sed 's/^/    /' || true
  done

step "service RUZeruzAdo"
"$wine_run" "$state" sc query RUZeruzAdo 2>/dev/null | tr -d '\r' || true

step "calls the statistics library received (rnstat.journal in the install folder)"
cat "$drive_c/Program Files/ZUZeved/rnstat.journal"

step "install report received by the loopback statistics servers"
for record in "$state"/servers/records/*; do
  [ -e "$record" ] && { echo "${record#"$state"/}:"; cat "$record"; echo; }
done

step "uninstalling: C:\\Program Files\\ZUZeved\\Uninstall.exe /Silent (the product still runs)"
rm -rf "$state/servers/records"
python3 "$root/tests/stats/loopback_server.py" --state "$state/servers" -- bash -c '
  "$1" "$2" "$3" /Silent && "$1" "$2" "$4" wait Uninstall.exe' \
  _ "$wine_run" "$state" "$drive_c/Program Files/ZUZeved/Uninstall.exe" "$snapshot" || true
echo "install folder left: $([ -e "$drive_c/Program Files/ZUZeved" ] && echo yes || echo no)"
for log in "$drive_c"/users/*/Temp/Install_*.log; do
  [ -e "$log" ] && grep -a -E 'uninstall|log:' "$log" | tail -n 12
done

step "uninstall report received by the loopback statistics servers"
for record in "$state"/servers/records/*; do
  [ -e "$record" ] && { echo "${record#"$state"/}:"; cat "$record"; echo; }
done

step "restart (wineboot -r): the deletions the uninstaller left for it"
"$wine_run" "$state" wineboot -r >/dev/null 2>&1 || true

step "difference between the prefix before the install and after the uninstall and restart (the log left out)"
skip=()
for log in "$drive_c"/users/*/Temp/Install_*.log; do
  [ -e "$log" ] || continue
  relative=${log#"$drive_c"/}
  skip+=(--skip "C:\\${relative//\//\\}")
done
"$wine_run" "$state" "$snapshot" save "$(wine_path "$state/after.snapshot")" "${wine_own[@]}" "${skip[@]}"
diff_rc=0
"$wine_run" "$state" "$snapshot" diff "$(wine_path "$state/before.snapshot")" "$(wine_path "$state/after.snapshot")" \
  | tr -d '\r' > "$state/difference.txt" || diff_rc=$?
if [ -s "$state/difference.txt" ]; then cat "$state/difference.txt"; else echo "(no difference)"; fi
"$wine_run" "$state" --stop >/dev/null 2>&1 || true
[ "$rc" -eq 0 ] || exit "$rc"
exit "$diff_rc"
