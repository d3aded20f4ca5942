// The shell extensions through regsvr32, as the installer registers them: "/i /s" writes
// HKCR\CLSID\{clsid} with InprocServer32, "/u /s" removes it; and the COM exports by name.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>

#include <string>

#include "child_process.h"
#include "product_paths.h"

namespace {

// One row per DLL: the file to register, the class id it must write and the text expected as the
// class key's default value.
struct Extension {
    const wchar_t* file;
    const wchar_t* clsid;
    const wchar_t* name;
} const kExtensions[] = {
    {PRODUCT_DIR L"\\ZAzediRorEreru64.dll", L"{507B3684-C2A7-4A2E-A5CC-9EB38A2C8A4D}",
     L"ZAzediRorEreru Shell Extension"},
    {PRODUCT_DIR L"\\shell\\VizivAzare.dll", L"{84A33BBE-810D-4597-B5EF-E4EDC55E6CED}",
     L"VizivAzare Shell Extension"},
};

// The text value, or "(missing)".
std::wstring ClassesValue(const std::wstring& subKey, const wchar_t* value) {
    wchar_t data[1024] = {};
    // RegGetValueW counts in bytes, not characters, so this is the size of the whole array. A null
    // value name reads the key's default value.
    DWORD size = sizeof data;
    if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"(missing)";
    return data;
}

bool ClassesKeyExists(const std::wstring& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The full path avoids depending on the search path to pick the right regsvr32.
std::wstring Regsvr32() {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    return std::wstring(system) + L"\\regsvr32.exe";
}

TEST(ShellExtension, Regsvr32WritesAndRemovesTheClassKeys) {
    for (const Extension& e : kExtensions) {
        const std::wstring key = std::wstring(L"CLSID\\") + e.clsid;
        // regsvr32 splits its command line at spaces, so the path needs quotes.
        const std::wstring quoted = std::wstring(L"\"") + e.file + L"\"";
        // Clears a registration left by an earlier run. The exit code is not checked; the ASSERT
        // below establishes the clean start, without which the later checks could pass on old
        // keys.
        producttest::Run(Regsvr32(), L"/u /s " + quoted);
        ASSERT_FALSE(ClassesKeyExists(key)) << e.file;

        // "/i" makes regsvr32 call DllInstall in addition to DllRegisterServer, and "/s"
        // suppresses its message boxes, which would block the test.
        EXPECT_EQ(producttest::Run(Regsvr32(), L"/i /s " + quoted), 0u) << e.file;
        EXPECT_EQ(ClassesValue(key, nullptr), e.name);
        EXPECT_EQ(ClassesValue(key + L"\\InprocServer32", nullptr), e.file);
        // Shell extensions run in the single-threaded apartments of their host, hence this model.
        EXPECT_EQ(ClassesValue(key + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");

        EXPECT_EQ(producttest::Run(Regsvr32(), L"/u /s " + quoted), 0u) << e.file;
        // Checks the class key itself: InprocServer32 cannot exist without it, so nothing of the
        // registration remains.
        EXPECT_FALSE(ClassesKeyExists(key)) << "the whole class key is gone";
        EXPECT_EQ(producttest::Run(Regsvr32(), L"/u /s " + quoted), 0u) << "unregistering twice is no failure";
    }
}

TEST(ShellExtension, ServesNoClassesAndMayBeUnloaded) {
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT(WINAPI*)();
    for (const Extension& e : kExtensions) {
        HMODULE module = LoadLibraryW(e.file);
        ASSERT_NE(module, nullptr) << e.file;
        // regsvr32 finds these by name, so they must be exported undecorated.
        for (const char* name : {"DllRegisterServer", "DllUnregisterServer", "DllInstall"})
            EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
        auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
        auto unload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
        ASSERT_NE(get, nullptr);
        ASSERT_NE(unload, nullptr);
        CLSID clsid;
        CLSIDFromString(e.clsid, &clsid);
        // Starts as a non-null dummy, so the null check afterwards proves that the DLL cleared the
        // pointer, as COM requires on failure.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(get(clsid, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(object, nullptr);
        // S_OK tells COM that no objects or locks are left, so the library may be freed.
        EXPECT_EQ(unload(), S_OK);
        FreeLibrary(module);
    }
}

}  // namespace
