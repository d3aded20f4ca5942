// Whether the statistics library beside the installer may be loaded: its signature, or the
// folder it lies in.
#include "stats/library_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

#include "platform/files.h"
#include "platform/folder_rights.h"
#include "platform/kept_folders.h"
#include "platform/known_folders.h"
#include "platform/long_paths.h"
#include "platform/text.h"

namespace stats {
namespace {

// True when folder is base or lies below it.
bool IsAtOrBelow(const std::wstring& folder, const std::wstring& base) {
    if (folder.empty() || base.empty()) return false;
    return platform::IsSameOrInside(platform::WithoutTrailingBackslash(folder), platform::WithoutTrailingBackslash(base));
}

// The long form of path (short names such as DOWNLOA~1 compared as what they name).
std::wstring LongForm(const std::wstring& path) {
    std::wstring result =
        platform::AskWhole([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(path.c_str(), buffer, size); });
    return result.empty() ? path : result;
}

bool IsNetworkPath(const std::wstring& folder) {
    if (folder.size() >= 2 && (folder[0] == L'\\' || folder[0] == L'/') && (folder[1] == L'\\' || folder[1] == L'/')) {
        // \\server\share, and \\?\UNC\server\share; \\?\C:\ is a local path in long form.
        if (folder.size() >= 4 && folder[2] == L'?' && folder[3] == L'\\')
            return folder.size() >= 8 && CompareStringOrdinal(folder.c_str() + 4, 4, L"UNC\\", 4, TRUE) == CSTR_EQUAL;
        return true;
    }
    if (folder.size() < 2 || folder[1] != L':') return true;  // not a drive path: not proven local
    std::wstring root = folder.substr(0, 2) + L"\\";
    UINT type = GetDriveTypeW(root.c_str());
    return type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN;
}

bool TrustedByFolder(const std::wstring& folder, const std::wstring& library, std::string& reason) {
    std::wstring local = folder;
    if (local.size() >= 4 && local.compare(0, 4, L"\\\\?\\") == 0 && !IsNetworkPath(local)) local = local.substr(4);
    if (IsNetworkPath(folder)) {
        reason = "the installer is unsigned and its folder is on a network volume";
        return false;
    }
    std::wstring longFolder = LongForm(local);
    struct Place {
        std::wstring path;
        const char* name;
    };
    const Place places[] = {{platform::KnownFolderPath(FOLDERID_Downloads), "the Downloads folder"},
                            {platform::KnownFolderPath(FOLDERID_Desktop), "the Desktop"},
                            {platform::KnownFolderPath(FOLDERID_PublicDesktop), "the public Desktop"},
                            {platform::KnownFolderPath(FOLDERID_PublicDownloads), "the public Downloads folder"},
                            {platform::TempFolder(), "the temporary folder"}};
    for (const Place& place : places) {
        if (place.path.empty()) continue;
        std::wstring longPlace = LongForm(place.path);
        if (IsAtOrBelow(local, place.path) || IsAtOrBelow(longFolder, longPlace)) {
            reason = std::string("the installer is unsigned and its folder is in ") + place.name;
            return false;
        }
    }
    std::wstring why;
    if (platform::FolderLetsUsersChange(folder, platform::FolderRole::kTarget, why)) {
        reason = "the installer is unsigned and its folder may be changed without administrator rights: " +
                 platform::WideToAnsi(why);
        return false;
    }
    if (platform::FolderLetsUsersChange(library, platform::FolderRole::kTarget, why)) {
        reason = "the installer is unsigned and the library may be changed without administrator rights: " +
                 platform::WideToAnsi(why);
        return false;
    }
    return true;
}

}  // namespace

std::string SignerCertificate(const std::wstring& file) {
    DWORD encoding = 0, contentType = 0, formatType = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &message,
                          nullptr))
        return {};
    std::string certificate;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> info(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, info.data(), &size)) {
            auto* signer = reinterpret_cast<CMSG_SIGNER_INFO*>(info.data());
            CERT_INFO wanted = {};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT found =
                CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (found) {
                certificate.assign(reinterpret_cast<const char*>(found->pbCertEncoded), found->cbCertEncoded);
                CertFreeCertificateContext(found);
            }
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return certificate;
}

bool SignatureMatchesFile(const std::wstring& file, HANDLE handle, std::string& why) {
    WINTRUST_FILE_INFO fileInfo = {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    fileInfo.hFile = handle;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    WINTRUST_DATA data = {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The digest and the signature are checked before the chain is built: a root this
    // machine does not know (the test certificate signs its own) says the file is whole.
    if (result == ERROR_SUCCESS || result == static_cast<LONG>(CERT_E_UNTRUSTEDROOT) ||
        result == static_cast<LONG>(CERT_E_UNTRUSTEDTESTROOT) || result == static_cast<LONG>(CERT_E_CHAINING))
        return true;
    char text[16];
    wsprintfA(text, "0x%08lX", static_cast<unsigned long>(result));
    why = std::string("its signature does not match it (WinVerifyTrust ") + text + ")";
    return false;
}

bool IsTrustedLibrary(const std::wstring& exePath, const std::wstring& folder, const std::wstring& library,
                      platform::UniqueHandle& held, std::string& reason) {
    // Held without write or delete sharing: nobody changes, renames or replaces it between
    // the check and the load.
    HANDLE file = CreateFileW(platform::ExtendedLengthPath(library).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        reason = "it cannot be opened (error " + std::to_string(error) + ")";
        return false;
    }
    platform::UniqueHandle opened(file);
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        reason = "it is a link, not a file";
        return false;
    }

    std::string ownSigner = SignerCertificate(exePath);
    if (!ownSigner.empty()) {
        std::string librarySigner = SignerCertificate(library);
        if (librarySigner.empty()) {
            reason = "the installer is signed and the library is not";
            return false;
        }
        if (librarySigner != ownSigner) {
            reason = "the library is signed by another certificate than the installer";
            return false;
        }
        if (!SignatureMatchesFile(library, file, reason)) return false;
    } else if (!TrustedByFolder(folder, library, reason)) {
        return false;
    }
    held = std::move(opened);
    return true;
}

}  // namespace stats
