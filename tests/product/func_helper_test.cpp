// func_helper.dll's three exports against Wine's real certificate store, file security and
// shell links: what each call leaves behind is read back through the platform. The folder
// ACL is also checked as built, since Wine does not keep a file's DACL.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>
#include <sddl.h>
#include <wincrypt.h>

#include <string>

#include "folder_access.h"
#include "platform/com_support.h"
#include "product_paths.h"

namespace {

using ImportCertificate = bool(WINAPI*)(const wchar_t*);
using AllowAccountPrivilege = bool(WINAPI*)(const wchar_t*);
using CreateDesktopShortcut = void(WINAPI*)(const wchar_t*, const wchar_t*, const wchar_t*);

const wchar_t kCertificate[] = PRODUCT_DIR L"\\http.cer";

// GetTempPathW ends its result with a backslash, so the name is appended directly; an empty name
// gives the folder itself.
std::wstring TempPath(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + name;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    // CREATE_ALWAYS empties an existing file, so a path can be reused without old bytes left
    // behind. The handle shares nothing and must be closed before the DLL can open the file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    // A partial write counts as a failure too.
    return ok && written == bytes.size();
}

// A missing file gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    // A successful read of 0 bytes marks the end of the file, so the loop below needs both
    // conditions.
    DWORD read = 0;
    while (ReadFile(h, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
    CloseHandle(h);
    return bytes;
}

// The registry key under which the system store keeps a certificate: its SHA-1 in hex.
std::wstring CertificateKey(const std::string& der) {
    BYTE hash[20];
    DWORD size = sizeof hash;
    CryptHashCertificate(0, CALG_SHA1, 0, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                         hash, &size);
    std::wstring hex;
    for (BYTE b : hash) {
        wchar_t two[3];
        // Two upper-case digits per byte, with a leading zero where needed: 0x0A becomes "0A", and
        // the 20 bytes give 40 characters.
        swprintf(two, 3, L"%02X", b);
        hex += two;
    }
    return L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + hex;
}

bool KeyExists(const std::wstring& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Whether the user's "Root" store (through crypt32, not the registry) holds the certificate.
bool InRootStore(const std::string& der) {
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                       static_cast<DWORD>(der.size()));
    // CERT_FIND_EXISTING looks for the very certificate held in cert, so a different one from the
    // same issuer does not match.
    PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, cert, nullptr);
    if (found) CertFreeCertificateContext(found);
    CertFreeCertificateContext(cert);
    CertCloseStore(store, 0);
    // The context was released above; the pointer serves only as a yes-or-no value here and is not
    // followed.
    return found != nullptr;
}

// The system store keeps each certificate in one registry key; removing it is the cleanup.
void RemoveFromRoot(const std::wstring& key) { RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str()); }

// Loads the DLL for each test and frees it afterwards, so a function obtained through Get is valid
// only within its own test.
class FuncHelper : public testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(PRODUCT_DIR L"\\func_helper.dll");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // TearDown also runs when the assertion in SetUp failed, and then there is no module to
        // free.
        if (module_) FreeLibrary(module_);
    }
    template <typename F>
    F Get(const char* name) {
        // The step through void* allows one template to turn the generic function address into
        // whichever export type the test names.
        F f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    HMODULE module_ = nullptr;
};

TEST_F(FuncHelper, ImportsDerAndPemCertificatesIntoTheUsersRootStore) {
    auto import = Get<ImportCertificate>("ImportCertificate");
    const std::string der = ReadFileBytes(kCertificate);
    ASSERT_GT(der.size(), 100u);
    const std::wstring key = CertificateKey(der);
    // Clears what an earlier run may have left. Unless the certificate is known to be absent,
    // finding it after the import would prove nothing.
    RemoveFromRoot(key);
    ASSERT_FALSE(InRootStore(der));

    EXPECT_TRUE(import(kCertificate));
    EXPECT_TRUE(KeyExists(key)) << "HKCU\\" << key;
    EXPECT_TRUE(InRootStore(der));
    EXPECT_TRUE(import(kCertificate)) << "an existing certificate is replaced, not refused";
    // The PEM part below needs the store empty again, or it would find the certificate that the
    // DER import put there.
    RemoveFromRoot(key);
    ASSERT_FALSE(InRootStore(der));

    DWORD size = 0;
    // The first call has no buffer and only reports the needed size, terminator included; the
    // second call fills a string of that size.
    CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                         CRYPT_STRING_BASE64HEADER, nullptr, &size);
    std::string pem(size, '\0');
    CryptBinaryToStringA(reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                         CRYPT_STRING_BASE64HEADER, pem.data(), &size);
    const std::wstring pemPath = TempPath(L"func_helper_test.pem");
    ASSERT_TRUE(WriteFileBytes(pemPath, pem));
    EXPECT_TRUE(import(pemPath.c_str()));
    EXPECT_TRUE(KeyExists(key));
    EXPECT_TRUE(InRootStore(der));
    RemoveFromRoot(key);
    DeleteFileW(pemPath.c_str());
}

TEST_F(FuncHelper, RefusesWhatIsNoCertificate) {
    auto import = Get<ImportCertificate>("ImportCertificate");
    const std::wstring bad = TempPath(L"func_helper_test.bad");
    // The cases fail at different depths, from no data at all, through a PEM frame whose body is
    // not Base64, to a certificate cut off after 40 bytes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"text", "not a certificate at all"},
        {"PEM header without a body", "-----BEGIN CERTIFICATE-----\n!!!\n-----END CERTIFICATE-----\n"},
        {"truncated DER", ReadFileBytes(kCertificate).substr(0, 40)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(bad, c.bytes));
        EXPECT_FALSE(import(bad.c_str())) << c.what;
    }
    // Deleted before the next check, which uses the same path as its missing file.
    DeleteFileW(bad.c_str());
    EXPECT_FALSE(import(bad.c_str())) << "missing file";
    EXPECT_FALSE(import(nullptr));
    EXPECT_FALSE(import(TempPath(L"").c_str())) << "a folder";
}

// The access that inheritable (files and sub-folders) ACEs of the ACL allow the Users group.
ACCESS_MASK UsersInheritableGrant(PACL dacl) {
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD usersSize = sizeof users;
    CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &usersSize);
    ACCESS_MASK mask = 0;
    // A null ACL skips the loop and gives 0.
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        // Only plain allow entries count. Deny entries are passed over and not subtracted, so the
        // result is what is granted, not the effective access.
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const BYTE inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        // Both flags must be set: files only gives 1 and sub-folders only gives 2, neither of
        // which equals the combined 3. SidStart is where the SID begins inside the entry, and the
        // masks of several matching entries are joined.
        if (EqualSid(&ace->SidStart, users) && (header->AceFlags & inherit) == inherit) mask |= ace->Mask;
    }
    return mask;
}

// The folder's DACL in SDDL form, or "" when it cannot be read.
std::wstring FolderDacl(const std::wstring& folder, ACCESS_MASK* usersGrant = nullptr) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS)
        return L"";
    // The ACL lies inside the security descriptor, so it is examined before sd is freed and is
    // never freed by itself.
    if (usersGrant) *usersGrant = UsersInheritableGrant(dacl);
    wchar_t* text = nullptr;
    std::wstring sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(sd);
    return sddl;
}

// Read, write, execute and delete, without the rights to change permissions or ownership. Tests
// mask with it and compare against the whole value, so a partial grant does not pass.
constexpr ACCESS_MASK kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// The ACL that AllowAccountPrivilege writes, built by the library's own code from a real
// folder DACL: the Users grant is added, inheritable, and every earlier entry stays.
TEST(FolderAccess, MergesAnInheritableUsersModifyGrantIntoTheFoldersAcl) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(temp, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                    &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A folder may have a null DACL, which would leave nothing to merge into and no AceCount to
    // compare.
    ASSERT_NE(dacl, nullptr);
    platform::UniqueLocal merged;
    ASSERT_TRUE(funchelper::MergeUsersModifyGrant(dacl, merged));
    PACL result = static_cast<PACL>(merged.get());
    EXPECT_EQ(UsersInheritableGrant(result) & kModify, kModify);
    // Exactly one entry more: an ACL of 3 entries must become one of 4.
    EXPECT_EQ(result->AceCount, dacl->AceCount + 1u) << "the earlier entries are kept";
    // Shows that the grant found in the result came from the merge, and that the merge left the
    // input ACL unchanged.
    EXPECT_EQ(UsersInheritableGrant(dacl) & kModify, 0u) << "the folder did not grant it before";
    LocalFree(sd);
}

TEST_F(FuncHelper, GrantsUsersModifyRightsOnAFolderAndRefusesOtherPaths) {
    auto allow = Get<AllowAccountPrivilege>("AllowAccountPrivilege");
    const std::wstring folder = TempPath(L"func_helper_acl");
    // Lies inside the folder, so it serves as an existing path that is not a folder.
    const std::wstring file = folder + L"\\file.txt";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    // Kept for comparison with the DACL after the call; the assertion below makes sure it could be
    // read at all.
    const std::wstring before = FolderDacl(folder);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(allow(folder.c_str()));
    ACCESS_MASK grant = 0;
    const std::wstring after = FolderDacl(folder, &grant);
    // Windows keeps the new DACL; Wine accepts it and keeps deriving the DACL from the Unix
    // mode bits. Either way the folder's security stays readable and nothing is lost.
    EXPECT_TRUE((grant & kModify) == kModify || after == before) << after;
    EXPECT_TRUE(allow(folder.c_str())) << "granting twice is harmless";

    EXPECT_FALSE(allow(file.c_str())) << "a file is no folder";
    EXPECT_FALSE(allow((folder + L"\\missing").c_str()));
    EXPECT_FALSE(allow(L""));
    EXPECT_FALSE(allow(nullptr));
    // The file goes first because RemoveDirectoryW removes only empty folders.
    DeleteFileW(file.c_str());
    RemoveDirectoryW(folder.c_str());
}

struct LinkFields {
    std::wstring path, workingDir, description;
};

// The steps are chained, so a failure to create the object or load the file leaves all three
// fields empty, and the caller's comparisons fail.
LinkFields ReadLink(const std::wstring& linkPath) {
    LinkFields fields;
    platform::ComRef<IShellLinkW> link;
    platform::ComRef<IPersistFile> file;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, file.put())) &&
        SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ))) {
        wchar_t buffer[MAX_PATH] = {};
        // SLGP_RAWPATH asks for the path as stored in the link, without expanding environment
        // variables.
        link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields.path = buffer;
        // Cleared before each getter so that one that writes nothing cannot pass off the previous
        // field's text as its own.
        buffer[0] = 0;
        link->GetWorkingDirectory(buffer, MAX_PATH);
        fields.workingDir = buffer;
        buffer[0] = 0;
        link->GetDescription(buffer, MAX_PATH);
        fields.description = buffer;
    }
    return fields;
}

TEST_F(FuncHelper, CreatesTheDesktopLinkToTheMainProgram) {
    auto create = Get<CreateDesktopShortcut>("CreateDesktopShortcut");
    // ReadLink creates COM objects on this thread, so COM has to stay initialised until it has
    // returned.
    platform::ScopedCoInitialize com;
    wchar_t desktop[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    // The literal is split before the C because C is a hex digit and would otherwise be read as
    // part of the escape \x6a3e.
    const std::wstring name = L"\x5c9a\x6a3e" L"C\x76d8\x6e05\x7406\x5927\x5e08";  // 岚樾C盘清理大师
    const std::wstring link = std::wstring(desktop) + L"\\" + name + L".lnk";
    // Removes a link left from earlier, so that the one read below must come from this call.
    DeleteFileW(link.c_str());
    const std::wstring exe = PRODUCT_DIR L"\\DOVIzizodaRiva.exe";
    create(exe.c_str(), L"ZUZevedWnd", name.c_str());
    LinkFields fields = ReadLink(link);
    EXPECT_EQ(fields.path, exe);
    EXPECT_EQ(fields.workingDir, PRODUCT_DIR);
    EXPECT_EQ(fields.description, name);
    // The successful deletion confirms that the link was a real file, and clears the path for the
    // last check of the test.
    EXPECT_TRUE(DeleteFileW(link.c_str()));

    // A product name that is no plain file name must not place a link anywhere.
    const std::wstring escape = std::wstring(desktop) + L"\\..\\func_helper_escape.lnk";
    // Appended to the desktop path unchecked, the first name would land exactly on escape, one
    // folder above the desktop.
    for (const wchar_t* bad : {L"..\\func_helper_escape", L"a/b", L"", L"c:x"}) {
        create(exe.c_str(), L"ZUZevedWnd", bad);
        EXPECT_EQ(GetFileAttributesW(escape.c_str()), INVALID_FILE_ATTRIBUTES) << bad;
    }
    // Null arguments must leave no link behind; the path is free at this point because the good
    // link was deleted above.
    create(nullptr, L"ZUZevedWnd", name.c_str());
    create(exe.c_str(), nullptr, nullptr);
    EXPECT_EQ(GetFileAttributesW(link.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
