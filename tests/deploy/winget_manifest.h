// The winget manifests the build writes beside an installer, as a package manager reads
// them: the "key: value" lines, the expected return codes, the command line a mode's switches
// make, and the SHA-256 the manifest must state.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace deploytest {

// The manifests as the build wrote them: every "key: value" line under its key, in order.
struct Manifest {
    std::multimap<std::string, std::string> values;
    std::vector<std::pair<std::string, std::string>> ordered;

    static Manifest Read(const std::wstring& path);
    std::string Get(const std::string& key) const;
    // ExpectedReturnCodes: each InstallerReturnCode with the ReturnResponse after it.
    std::map<DWORD, std::string> ReturnCodes() const;
};

// The file of the winget folder beside installer whose name ends with suffix; "" if none.
std::wstring WingetFile(const std::wstring& installer, const std::wstring& suffix);
Manifest InstallerManifest(const std::wstring& installer);

// winget's name for an exit code, from the manifest's ExpectedReturnCodes.
std::string Response(const Manifest& manifest, DWORD exitCode);

// Upper-case hexadecimal SHA-256 of bytes; "" on failure.
std::string Sha256Hex(const std::string& bytes);

// The command line winget makes of a mode's switch, the install location (none when folder
// is empty) and the log (none when log is empty).
std::wstring WingetCommand(const std::wstring& installer, const Manifest& manifest, const char* mode,
                           const std::wstring& folder, const std::wstring& log);

}  // namespace deploytest
