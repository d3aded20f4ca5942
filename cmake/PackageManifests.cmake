# cmake -DSETTINGS=<global_var.lua> -DINSTALLER=<signed Setup.exe> -DOUTPUT_DIR=<dir>
#       -DARCHITECTURE=<x86|x64> -DSCOPE=<machine|user> -P PackageManifests.cmake
# Writes what package managers need beside a signed installer:
#   winget/<id>.yaml, winget/<id>.installer.yaml, winget/<id>.locale.<locale>.yaml
#       the version, installer and default-locale manifests of one package version
#   chocolatey/<id>.nuspec, chocolatey/tools/chocolateyInstall.ps1
# Every value comes from the settings script (its last assignment of each global, as Lua
# would leave it) or from the installer itself: its SHA-256 is that of the signed file,
# and the uninstall entry the manifest names is the one the install writes.
cmake_minimum_required(VERSION 3.20)

set(manifest_version 1.9.0)
# The engine's exit codes a package manager acts on (README "Exit codes"), with winget's
# name for each.
set(expected_return_codes
  "112=diskFull" "1602=cancelledByUser" "1618=installInProgress" "3010=rebootRequiredToFinish")
set(success_codes 3010)

file(READ ${SETTINGS} settings)
string(REPLACE ";" "<semicolon>" settings "${settings}")
string(REPLACE "\n" ";" settings_lines "${settings}")

# _setting(<name> <out>): the value of the last top-level "name = ..." line: a Lua string
# literal (its escapes \\ and \" undone) or a number.
function(_setting name out)
  set(value "")
  set(found FALSE)
  foreach(line IN LISTS settings_lines)
    if(line MATCHES "^${name}[ \t]*=[ \t]*\"((\\\\.|[^\"\\\\])*)\"")
      set(value "${CMAKE_MATCH_1}")
      string(REPLACE "\\\\" "\\" value "${value}")
      string(REPLACE "\\\"" "\"" value "${value}")
      set(found TRUE)
    elseif(line MATCHES "^${name}[ \t]*=[ \t]*([0-9.]+)")
      set(value "${CMAKE_MATCH_1}")
      set(found TRUE)
    endif()
  endforeach()
  if(NOT found OR value STREQUAL "")
    message(FATAL_ERROR "${SETTINGS}: ${name} is not set; the package manifests need it")
  endif()
  string(REPLACE "<semicolon>" ";" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

_setting(global_package_id package_id)
_setting(global_package_locale locale)
_setting(global_package_url download_folder)
_setting(global_package_licence licence)
_setting(global_package_description description)
_setting(global_version version)
_setting(global_product_name product_name)
_setting(global_company_name publisher)
_setting(global_licence_url licence_url)
_setting(global_uninst_sub_key uninstall_key)
# Programs and Features names an entry by its key's own name.
string(REGEX REPLACE "^.*\\\\" "" product_code "${uninstall_key}")

get_filename_component(installer_name ${INSTALLER} NAME)
file(SHA256 ${INSTALLER} sha256)
string(TOUPPER ${sha256} sha256_upper)
string(REGEX REPLACE "/+$" "" download_folder "${download_folder}")
set(installer_url "${download_folder}/${version}/${installer_name}")

if(SCOPE STREQUAL "user")
  # Started without rights beyond the user's: an elevated winget would install into the
  # administrator's own profile.
  set(elevation elevationProhibited)
else()
  set(elevation elevatesSelf)  # its manifest asks for administrator rights
endif()

# YAML double-quoted scalars: backslash and quote escaped.
function(_yaml out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
# XML text.
function(_xml out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

foreach(var package_id version locale publisher product_name licence licence_url description installer_url product_code)
  _yaml(y_${var} "${${var}}")
endforeach()
set(header "# Written by the build from the settings script; do not edit.\n")
set(schema_base "https://aka.ms/winget-manifest")

set(winget ${OUTPUT_DIR}/winget)
file(MAKE_DIRECTORY ${winget})
file(WRITE ${winget}/${package_id}.yaml "${header}\
# yaml-language-server: $schema=${schema_base}.version.${manifest_version}.schema.json
PackageIdentifier: ${y_package_id}
PackageVersion: ${y_version}
DefaultLocale: ${y_locale}
ManifestType: version
ManifestVersion: ${manifest_version}
")

set(return_codes "")
foreach(pair IN LISTS expected_return_codes)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 code)
  list(GET pair 1 response)
  string(APPEND return_codes "- InstallerReturnCode: ${code}\n  ReturnResponse: ${response}\n")
endforeach()
set(success "")
foreach(code IN LISTS success_codes)
  string(APPEND success "- ${code}\n")
endforeach()
file(WRITE ${winget}/${package_id}.installer.yaml "${header}\
# yaml-language-server: $schema=${schema_base}.installer.${manifest_version}.schema.json
PackageIdentifier: ${y_package_id}
PackageVersion: ${y_version}
InstallerType: exe
Scope: ${SCOPE}
ElevationRequirement: ${elevation}
InstallModes:
- interactive
- silent
- silentWithProgress
InstallerSwitches:
  Silent: /Unattended
  SilentWithProgress: /Passive
  InstallLocation: '\"-path=<INSTALLPATH>\"'
  Log: '/Log \"<LOGPATH>\"'
InstallerSuccessCodes:
${success}ExpectedReturnCodes:
${return_codes}UpgradeBehavior: install
ProductCode: ${y_product_code}
AppsAndFeaturesEntries:
- DisplayName: ${y_product_name}
  Publisher: ${y_publisher}
  DisplayVersion: ${y_version}
  ProductCode: ${y_product_code}
Installers:
- Architecture: ${ARCHITECTURE}
  InstallerUrl: ${y_installer_url}
  InstallerSha256: ${sha256_upper}
ManifestType: installer
ManifestVersion: ${manifest_version}
")

file(WRITE ${winget}/${package_id}.locale.${locale}.yaml "${header}\
# yaml-language-server: $schema=${schema_base}.defaultLocale.${manifest_version}.schema.json
PackageIdentifier: ${y_package_id}
PackageVersion: ${y_version}
PackageLocale: ${y_locale}
Publisher: ${y_publisher}
PackageName: ${y_product_name}
License: ${y_licence}
LicenseUrl: ${y_licence_url}
ShortDescription: ${y_description}
ManifestType: defaultLocale
ManifestVersion: ${manifest_version}
")

# Chocolatey: its ids are lower case; the installer is downloaded and checked by its hash.
string(TOLOWER "${package_id}" choco_id)
string(REPLACE "." "-" choco_id "${choco_id}")
foreach(var choco_id version product_name publisher licence_url description)
  _xml(x_${var} "${${var}}")
endforeach()
set(chocolatey ${OUTPUT_DIR}/chocolatey)
file(MAKE_DIRECTORY ${chocolatey}/tools)
file(WRITE ${chocolatey}/${choco_id}.nuspec "<?xml version=\"1.0\" encoding=\"utf-8\"?>
<!-- Written by the build from the settings script; do not edit. -->
<package xmlns=\"http://schemas.microsoft.com/packaging/2015/06/nuspec.xsd\">
  <metadata>
    <id>${x_choco_id}</id>
    <version>${x_version}</version>
    <title>${x_product_name}</title>
    <authors>${x_publisher}</authors>
    <licenseUrl>${x_licence_url}</licenseUrl>
    <requireLicenseAcceptance>false</requireLicenseAcceptance>
    <description>${x_description}</description>
  </metadata>
  <files>
    <file src=\"tools\\**\" target=\"tools\" />
  </files>
</package>
")

if(ARCHITECTURE STREQUAL "x64")
  set(url_key url64bit)
  set(checksum_key checksum64)
  set(checksum_type_key checksumType64)
else()
  set(url_key url)
  set(checksum_key checksum)
  set(checksum_type_key checksumType)
endif()
set(valid_codes 0)
foreach(code IN LISTS success_codes)
  string(APPEND valid_codes ", ${code}")
endforeach()
# PowerShell single-quoted strings: a quote is doubled.
string(REPLACE "'" "''" ps_url "${installer_url}")
file(WRITE ${chocolatey}/tools/chocolateyInstall.ps1 "# Written by the build from the settings script; do not edit.
$ErrorActionPreference = 'Stop'
$logFile = Join-Path $env:TEMP \"$($env:ChocolateyPackageName).$($env:ChocolateyPackageVersion).log\"
$packageArgs = @{
  packageName    = $env:ChocolateyPackageName
  fileType       = 'exe'
  ${url_key} = '${ps_url}'
  ${checksum_key} = '${sha256}'
  ${checksum_type_key} = 'sha256'
  silentArgs     = \"/Unattended /Log `\"$logFile`\"\"
  validExitCodes = @(${valid_codes})
}
Install-ChocolateyPackage @packageArgs
")
