// Whether the statistics library beside the installer may be loaded. It is the one library
// the installer takes from its own folder, which is often a Downloads folder, and the
// installer runs with administrator rights: a library any program of the user could have put
// there must not run.
#pragma once

#include <string>

#include "platform/unique_resource.h"

namespace stats {

// True when library (in folder, beside the program at exePath) may be loaded:
// - the program is signed (Authenticode): the library must carry a signature whose digest
//   matches it and whose signer certificate is the very certificate that signed the program;
// - the program is unsigned: the folder must be local (no network drive, no UNC path), lie in
//   none of the user's Downloads, Desktop or temporary folders (nor below them), and neither it
//   nor the library may be changed by anyone but SYSTEM, Administrators and TrustedInstaller
//   (platform::FolderLetsUsersChange).
// held keeps the library open without write or delete sharing until it is loaded: the file
// checked is the file loaded. False, with the reason for the log, otherwise.
bool IsTrustedLibrary(const std::wstring& exePath, const std::wstring& folder, const std::wstring& library,
                      platform::UniqueHandle& held, std::string& reason);

// The DER bytes of the certificate that signed file (its embedded Authenticode signature),
// empty when it has none.
std::string SignerCertificate(const std::wstring& file);

// Whether WinVerifyTrust finds file's signature whole and matching its contents. A chain that
// ends in a root this machine does not trust is accepted: the signer is pinned instead.
bool SignatureMatchesFile(const std::wstring& file, HANDLE handle, std::string& why);

}  // namespace stats
