// Checks of the install folder and of the disk space before an install starts.
#include "installer/install_folder.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstdio>
#include <limits>

#include "platform/debug_output.h"
#include "platform/folder_rights.h"
#include "platform/install_scope.h"
#include "platform/kept_folders.h"
#include "platform/long_paths.h"

namespace installer {

const wchar_t kInvalidInstallPathText[] = L"安装路径非法，请重新修改！";
const wchar_t kInvalidBackupPathText[] = L"备份路径非法，请重新修改！";
const wchar_t kErrorCaption[] = L"错误";
const wchar_t kNotEnoughSpaceCaption[] = L"提示";

bool CheckDir(const std::wstring& path, const std::wstring& name) {
    platform::DebugLine(L"CheckDir %s, %s", path.c_str(), name.c_str());
    std::size_t slash = path.find_last_of(L"\\/");
    std::wstring last = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return last == name;
}

std::wstring FolderWithBaseName(const std::wstring& chosen, const std::wstring& baseName) {
    if (CheckDir(chosen, baseName)) return chosen;
    std::wstring folder = chosen;
    if (folder.empty() || (folder.back() != L'\\' && folder.back() != L'/')) folder += L'\\';
    return folder + baseName;
}

// A file of that name is no folder any install can use. Not the shell's folder creation: it
// cuts a path at MAX_PATH and makes the wrong folder.
bool EnsureDirectory(const std::wstring& path, std::vector<std::wstring>* made, PSECURITY_DESCRIPTOR rights) {
    return platform::CreateFolderTree(path, made, rights);
}

bool IsUsableFolder(const std::wstring& path, std::vector<std::wstring>* made) {
    if (made) made->clear();
    return PathGetDriveNumberW(path.c_str()) != -1 && EnsureDirectory(path, made);
}

namespace {

// "X:\" or "X:/" at the start: a path from a drive's root, not from a current folder.
bool IsDriveRooted(const std::wstring& path) {
    if (path.size() < 3 || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/')) return false;
    wchar_t letter = path[0];
    return (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
}

}  // namespace

std::wstring FullLocalFolder(const std::wstring& path) {
    if (!IsDriveRooted(path)) return L"";
    // Asked whole: the folder may be longer than MAX_PATH.
    std::wstring full = platform::AskWhole(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    // A device name ("C:\dir\NUL") comes back as "\\.\NUL".
    if (!IsDriveRooted(full)) return L"";
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

namespace {

// Below Program Files a new folder inherits the rights Program Files gives; anywhere else it
// would inherit whatever its parent allows.
bool IsInsideProgramFiles(const std::wstring& normalisedFolder) {
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86}) {
        wchar_t path[MAX_PATH] = {};
        if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) &&
            platform::IsSameOrInside(normalisedFolder, platform::NormalisedFolder(path)))
            return true;
    }
    return false;
}

// The folders above folder that exist, from the drive's root down.
std::vector<std::wstring> ExistingFoldersAbove(const std::wstring& folder) {
    std::vector<std::wstring> above;
    for (size_t end = folder.find(L'\\'); end != std::wstring::npos; end = folder.find(L'\\', end + 1)) {
        std::wstring level = folder.substr(0, end == 2 ? 3 : end);
        if (!platform::PathExistsAnyLength(level)) break;
        above.push_back(level);
    }
    return above;
}

}  // namespace

PreparedFolder PrepareInstallFolder(const std::wstring& chosen) {
    PreparedFolder result;
    auto refuse = [&](const std::wstring& why) {
        // What was made goes again, but nothing is reached through a link put among it: only
        // the levels above the first one that became a link are removed.
        size_t firstLink = 0;
        while (firstLink < result.made.size() && !platform::IsReparsePoint(result.made[firstLink])) ++firstLink;
        for (size_t level = firstLink; level-- > 0;)
            RemoveDirectoryW(platform::ExtendedLengthPath(result.made[level]).c_str());
        result.made.clear();
        result.path.clear();
        result.refusal = why;
        return result;
    };
    const std::wstring folder = FullLocalFolder(chosen);
    if (folder.empty()) return refuse(L"it is not a full local folder");
    const std::wstring normalised = platform::NormalisedFolder(folder);
    if (platform::IsKeptFolder(normalised))
        return refuse(L"it is a folder of the system or its users, which no uninstall may remove");
    // A per-user install has no elevation to defend, but other users still must not change
    // what this user runs: only this user's own rights are expected.
    const bool perUser = platform::IsPerUserInstall();
    const platform::ThisUser thisUser = perUser ? platform::ThisUser::kExpected : platform::ThisUser::kCounted;
    std::wstring why;
    for (const std::wstring& level : ExistingFoldersAbove(folder))
        if (platform::FolderLetsUsersChange(level, platform::FolderRole::kAbove, why, thisUser))
            return refuse(L"users may change the folder above it, " + level + L": " + why);
    if (platform::PathExistsAnyLength(folder)) {
        if (platform::IsReparsePoint(folder)) return refuse(L"it is a link to another folder");
        if (platform::FolderLetsUsersChange(folder, platform::FolderRole::kTarget, why, thisUser))
            return refuse(L"users may change it: " + why);
    }
    // Program Files' rights would keep the user out of a per-user product's own folder: it
    // inherits the user's folder's.
    platform::UniqueLocal rights;
    if (!perUser && !IsInsideProgramFiles(normalised)) {
        rights = platform::ProtectedFolderDescriptor();
        if (!rights) return refuse(L"its rights cannot be made (error " + std::to_wstring(GetLastError()) + L")");
    }
    if (!EnsureDirectory(folder, &result.made, rights.get()))
        return refuse(L"it cannot be made (error " + std::to_wstring(GetLastError()) + L")");
    for (const std::wstring& made : result.made) {
        if (rights) platform::DebugLine(L"folder made with the rights %s: %s", platform::kProtectedFolderRights, made.c_str());
        // A folder the install made may have been swapped for a link since.
        if (platform::IsReparsePoint(made)) return refuse(L"a folder made for it became a link: " + made);
    }
    if (platform::IsReparsePoint(folder)) return refuse(L"it is a link to another folder");
    result.path = folder;
    return result;
}

std::uint64_t NeededBytes(const std::wstring& settingText) {
    // Surrounding spaces are tolerated; anything else that is not a digit makes the value
    // unusable, as does a number beyond 64 bits.
    std::size_t first = settingText.find_first_not_of(L' ');
    std::size_t last = settingText.find_last_not_of(L' ');
    bool usable = first != std::wstring::npos;
    std::uint64_t bytes = 0;
    for (std::size_t i = first; usable && i <= last; ++i) {
        wchar_t c = settingText[i];
        if (c < L'0' || c > L'9') {
            usable = false;
            break;
        }
        unsigned digit = static_cast<unsigned>(c - L'0');
        if (bytes > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            usable = false;
            break;
        }
        bytes = bytes * 10 + digit;
    }
    if (usable) return bytes;
    platform::DebugLine(L"global_need_disk_space \"%s\" is not a number of bytes: no space is required",
                        settingText.c_str());
    return 0;
}

std::uint64_t FreeBytesOnDrive(const std::wstring& path) {
    if (path.size() < 2) return 0;
    // The drive's root, so the answer does not depend on a current folder of that drive.
    std::wstring root = path.substr(0, 2) + L"\\";
    ULARGE_INTEGER available{}, total{}, free{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, &free)) return 0;
    return free.QuadPart;
}

std::wstring NotEnoughSpaceText(std::uint64_t neededBytes) {
    float megabytes = static_cast<float>(neededBytes);
    megabytes *= 1.0f / 1024;
    megabytes *= 1.0f / 1024;
    wchar_t text[256];
    swprintf(text, 256, L"磁盘剩余可用空间不足,安装程序需要%0.2fMB的空间来完成安装！", static_cast<double>(megabytes));
    return text;
}

}  // namespace installer
