// The shipped installers (dist/win64 and dist/win32): the manifest that makes Windows ask
// for administrator rights, and the signature, with the resources still loading from the
// signed file and the signed win64 installer still installing. (Wine shows no elevation
// prompt: what can be checked here is the manifest Windows reads.)
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "deploy_test_paths.h"
#include "install_test_support.h"
#include "module_resources.h"
#include "test_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kShipped[] = {TEST_SETUP_EXE, DEPLOY_SETUP32_EXE};
constexpr WORD kPkcsSignedData = 0x0002;  // WIN_CERT_TYPE_PKCS_SIGNED_DATA: an Authenticode signature

// The PE security directory's first certificate entry: its type, or 0 without one.
WORD CertificateType(const std::string& image) {
    auto read32 = [&](size_t at) { return at + 4 <= image.size() ? *reinterpret_cast<const DWORD*>(&image[at]) : 0u; };
    auto read16 = [&](size_t at) { return at + 2 <= image.size() ? *reinterpret_cast<const WORD*>(&image[at]) : 0; };
    DWORD header = read32(0x3C);
    size_t optional = header + 4 + sizeof(IMAGE_FILE_HEADER);
    WORD magic = read16(optional);
    size_t directories = optional + (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? 112 : 96);
    size_t security = directories + IMAGE_DIRECTORY_ENTRY_SECURITY * sizeof(IMAGE_DATA_DIRECTORY);
    DWORD offset = read32(security), size = read32(security + 4);
    if (!offset || size < 8 || offset + size > image.size()) return 0;
    return read16(offset + 6);  // WIN_CERTIFICATE: dwLength, wRevision, wCertificateType
}

TEST(ShippedInstaller, ManifestAsksForAdministratorWithoutCompatibilitySection) {
    for (const std::wstring& exe : kShipped) {
        SCOPED_TRACE(Narrow(exe));
        ASSERT_TRUE(fs::exists(exe)) << "build both targets first";
        auto manifest = testsupport::ReadModuleResource(exe, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
        ASSERT_TRUE(manifest) << "no manifest resource";
        EXPECT_TRUE(Contains(*manifest, "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"));
        EXPECT_FALSE(Contains(*manifest, "<compatibility")) << "Windows would stop reporting major version 6";
        EXPECT_FALSE(Contains(*manifest, "supportedOS"));
        EXPECT_TRUE(Contains(*manifest, ">true/pm</dpiAware>"));
        EXPECT_TRUE(Contains(*manifest, ">PerMonitor</dpiAwareness>"));
    }
}

TEST(ShippedInstaller, SignedFileKeepsItsResourcesAndInstalls) {
    for (const std::wstring& exe : kShipped) {
        SCOPED_TRACE(Narrow(exe));
        if (!fs::exists(exe)) {
            ADD_FAILURE() << "build both targets first";
            continue;
        }
        EXPECT_EQ(CertificateType(testsupport::ReadWholeFile(exe)), kPkcsSignedData);
        for (const wchar_t* name : {L"GLOBAL_VAR.LUAC", L"INSTSCRIPT.LUAC", L"UNINSTSCRIPT.LUAC"})
            EXPECT_TRUE(testsupport::ReadModuleResource(exe, L"LUA", name)) << Narrow(name);
        EXPECT_TRUE(testsupport::ReadModuleResource(exe, L"ZIP", MAKEINTRESOURCEW(249)));
    }
    // The signed installer runs: scripts and payload come from the signed file.
    TestFolders folders(L"signed");
    ScopedEnvironment env;
    env.Set(L"TEMP", folders.temp);
    env.Set(L"TMP", folders.temp);
    debugrun::ProcessResult result = debugrun::RunAndCapture(
        L"\"" + std::wstring(TEST_SETUP_EXE) + L"\" -path=" + folders.install + L" /Unattended /NoNetwork", 180000);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(fs::exists(folders.install + L"\\" + kMainExe));
    RemoveProductTraces();
}

}  // namespace
