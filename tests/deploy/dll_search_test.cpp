// The process-wide library search the installer sets before anything else runs: once it is
// restricted, a library planted beside the program is not found by its bare name. The
// library is one of this build's own, under a name no system folder holds, so only the
// program's folder could supply it.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/dll_search.h"

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

// A copy of the planted library beside this program, removed with its marker at the end.
class PlantedCopy {
public:
    explicit PlantedCopy(const std::wstring& name) : path_(ProgramFolder() / name) {
        fs::copy_file(ProgramFolder() / L"planted_dll.dll", path_, fs::copy_options::overwrite_existing);
    }
    ~PlantedCopy() {
        std::error_code ignored;
        fs::remove(path_, ignored);
        fs::remove(path_.wstring() + L".loaded", ignored);
    }
    bool Loaded() const { return fs::exists(path_.wstring() + L".loaded"); }

private:
    fs::path path_;
};

TEST(DllSearch, ALibraryBesideTheProgramIsNotFoundByNameOnceRestricted) {
    const std::wstring name = L"h1-planted-" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    PlantedCopy planted(name);

    // Before: the program's folder is searched first, so the plant is what a bare name finds.
    HMODULE before = LoadLibraryW(name.c_str());
    ASSERT_NE(before, nullptr) << "the planted copy must be findable, or this test proves nothing";
    FreeLibrary(before);
    ASSERT_TRUE(planted.Loaded());
    std::error_code ignored;
    fs::remove(ProgramFolder() / (name + L".loaded"), ignored);

    platform::RestrictDllSearchToSystem();
    SetLastError(0);
    HMODULE after = LoadLibraryW(name.c_str());
    EXPECT_EQ(after, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_FALSE(planted.Loaded());
    if (after) FreeLibrary(after);

    // The system folder is still searched: a system library loads by its bare name.
    HMODULE system = LoadLibraryW(L"oleacc.dll");
    EXPECT_NE(system, nullptr);
    if (system) FreeLibrary(system);
}

}  // namespace
