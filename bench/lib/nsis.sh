# Sourced by the benchmarks: NSIS installers of a folder, the peer an installer engine is
# weighed against. makensis comes from Debian's nsis package (./build.sh setup installs it).
#
# nsis_installer PAYLOAD_DIR OUT_EXE [uninstaller]: a 64-bit Unicode installer (the stub
# that runs here) that copies the folder's contents into its install folder, LZMA-compressed
# as one solid block, installing silently; run it as "OUT_EXE /S /D=C:\folder" (/D last,
# unquoted). With "uninstaller" it also writes its Uninstall.exe there, as a shipped NSIS
# installer does (NSIS writes it from its own stub).
nsis_installer() {
  local payload=$1 out=$2 uninstaller=${3:-}
  local script=${out%.exe}.nsi write_uninstaller="" uninstall_section=""
  if [ "$uninstaller" = uninstaller ]; then
    write_uninstaller='  WriteUninstaller "$INSTDIR\Uninstall.exe"'
    uninstall_section=$'Section "Uninstall"\n  RMDir /r "$INSTDIR"\nSectionEnd'
  fi
  command -v makensis >/dev/null || { echo "makensis is not installed (Debian package nsis)" >&2; return 1; }
  cat > "$script" <<NSI
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
Name "bench"
OutFile "$out"
InstallDir "C:\\nsis-bench"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath "\$INSTDIR"
  File /r "$payload/*"
$write_uninstaller
SectionEnd
$uninstall_section
NSI
  makensis -V1 "$script" >/dev/null
}
