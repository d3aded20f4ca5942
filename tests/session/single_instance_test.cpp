// The single-instance mutex: its name, who may open it and how, and what a second
// installer sees, in this process (the two-process case is in startup_test.cpp).
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "session/single_instance.h"
#include "debug_lines.h"
#include "platform/debug_output.h"
#include "platform/unique_resource.h"

namespace {

std::wstring UniqueName(const wchar_t* what) {
    return std::wstring(L"Global\\h1-single-") + what + L"-" + std::to_wstring(GetCurrentProcessId());
}

using testsupport::DebugLines;

TEST(MakeObjectName, AppendsANonZeroAppIdAndReportsTheName) {
    const std::wstring base = session::kDefaultMutexBase;
    const std::wstring longBase(300, L'n');
    struct Case {
        std::wstring base;
        int appId;
        std::wstring expected;
    } cases[] = {
        {base, 163, base + L"163"},
        {base, 0, base},
        {base, -5, base + L"-5"},
        {L"Global\\Mine", 2147483647, L"Global\\Mine2147483647"},
        {longBase, 1, std::wstring(259, L'n')},  // a buffer of 260 units
    };
    for (const Case& c : cases) {
        DebugLines debug;
        EXPECT_EQ(session::MakeObjectName(c.base.c_str(), c.appId), c.expected);
        ASSERT_EQ(debug.Lines().size(), 1u);
        EXPECT_EQ(debug.Lines()[0], L"ky  szObjectName = " + c.expected + L" ");
    }
}

TEST(CreateAppInstance, FirstTakesTheNameSecondSeesItTaken) {
    std::wstring base = UniqueName(L"pair-");
    session::AppInstance first = session::CreateAppInstance(base.c_str(), 7);
    EXPECT_FALSE(first.anotherRuns);
    EXPECT_FALSE(first.existing);
    std::wstring name = base + L"7";
    platform::UniqueHandle probe(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    EXPECT_TRUE(probe) << "the first installer's mutex stays open";

    session::AppInstance second = session::CreateAppInstance(base.c_str(), 7);
    EXPECT_TRUE(second.anotherRuns);
    EXPECT_TRUE(second.existing);
}

TEST(CreateAppInstance, OthersMayDetectTheMutexButNotTakeItOver) {
    std::wstring name = UniqueName(L"acl");
    ASSERT_FALSE(session::CreateAppInstance(name.c_str(), 0).anotherRuns);
    struct Access {
        const char* what;
        DWORD rights;
        bool granted;
    } accesses[] = {
        {"SYNCHRONIZE", SYNCHRONIZE, true},
        {"MUTEX_ALL_ACCESS", MUTEX_ALL_ACCESS, false},
        {"MUTEX_MODIFY_STATE", MUTEX_MODIFY_STATE, false},
    };
    for (const Access& a : accesses) {
        SetLastError(0);
        platform::UniqueHandle h(OpenMutexW(a.rights, FALSE, name.c_str()));
        EXPECT_EQ(static_cast<bool>(h), a.granted) << a.what;
        if (!a.granted) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << a.what;
        }
    }
    // The plain create call a careless program would make asks for all access: refused.
    SetLastError(0);
    platform::UniqueHandle takeover(CreateMutexW(nullptr, TRUE, name.c_str()));
    EXPECT_FALSE(takeover);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Every account gets SYNCHRONIZE and nothing else, the owner included (the "owner rights"
// entry takes away the owner's implicit right to rewrite the DACL). Wine runs every test
// as one administrator account, so the entries are checked rather than another account.
TEST(CreateAppInstance, TheDaclGrantsEveryoneAndTheOwnerOnlySynchronize) {
    std::wstring name = UniqueName(L"dacl");
    ASSERT_FALSE(session::CreateAppInstance(name.c_str(), 0).anotherRuns);
    platform::UniqueHandle mutex(OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, name.c_str()));
    ASSERT_TRUE(mutex);
    PACL dacl = nullptr;
    platform::UniqueLocal descriptor;
    ASSERT_EQ(GetSecurityInfo(mutex.get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr) << "a null DACL would let anyone do anything";
    std::vector<std::wstring> sids;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->Mask, static_cast<DWORD>(SYNCHRONIZE));
        wchar_t* text = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(&ace->SidStart, &text));
        sids.push_back(text);
        LocalFree(text);
    }
    EXPECT_EQ(sids, (std::vector<std::wstring>{L"S-1-1-0", L"S-1-3-4"}));
}

TEST(CreateAppInstance, AnOlderInstallersOpenMutexCountsAsRunning) {
    std::wstring name = UniqueName(L"older");
    SECURITY_DESCRIPTOR sd;  // the old null DACL
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES sa = {sizeof sa, &sd, FALSE};
    platform::UniqueHandle held(CreateMutexW(&sa, FALSE, name.c_str()));
    ASSERT_TRUE(held);
    session::AppInstance result = session::CreateAppInstance(name.c_str(), 0);
    EXPECT_TRUE(result.anotherRuns);
    EXPECT_TRUE(result.existing);
}

// A mutex of that name whose DACL refuses this process even SYNCHRONIZE (an installer run by
// another account, or anything squatting the name): taken all the same, never "no other
// installer runs". Its owner is another account (SYSTEM): Wine lets an owner wait on its
// own objects whatever the DACL says.
TEST(CreateAppInstance, AMutexThatRefusesUsCountsAsRunning) {
    std::wstring name = UniqueName(L"refusing");
    platform::UniqueLocal descriptor;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"O:SYD:(A;;0x00000001;;;WD)", SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
        nullptr));
    SECURITY_ATTRIBUTES sa = {sizeof sa, descriptor.get(), FALSE};
    platform::UniqueHandle held(CreateMutexW(&sa, FALSE, name.c_str()));
    ASSERT_TRUE(held);
    SetLastError(0);
    ASSERT_FALSE(platform::UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str())));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the DACL is enforced";

    session::AppInstance result = session::CreateAppInstance(name.c_str(), 0);
    EXPECT_TRUE(result.anotherRuns);
    EXPECT_FALSE(result.existing) << "nothing could be opened";
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

HWND MakeWindow(const wchar_t* className) {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, className, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                           nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(CreateAppInstance, ActivatesTheRunningInstallersWindow) {
    std::wstring name = UniqueName(L"activate");
    ASSERT_FALSE(session::CreateAppInstance(name.c_str(), 0).anotherRuns);
    HWND installer = MakeWindow(L"CDlgInstall");
    HWND other = MakeWindow(L"H1OtherWindow");
    ASSERT_TRUE(installer && other);
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);

    EXPECT_TRUE(session::CreateAppInstance(name.c_str(), 0).anotherRuns);
    EXPECT_EQ(GetForegroundWindow(), installer);
    DestroyWindow(other);
    DestroyWindow(installer);
}

}  // namespace
