// The folders an extraction creates under its target folder: each one once, and never
// through a junction or symbolic link found inside the target.
#include "payload/target_folders.h"

#include <windows.h>

namespace payload {

namespace {

// A junction, a symbolic link or another reparse point: creating through it would reach
// wherever it points.
bool IsLink(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool TargetFolders::CreateFolder(const wchar_t* path, std::wstring* link, std::vector<std::wstring>* made) {
    std::wstring key(path);
    if (created_.count(key)) return true;
    // A folder this call made is the extraction's own; one that was there already may be
    // a link planted inside the target. Other failures are left to the file's creation.
    if (journal_) journal_->BeforeFolder(path);
    if (CreateDirectoryW(path, nullptr)) {
        if (made) made->push_back(key);
    } else if (IsLink(path)) {
        *link = std::move(key);
        return false;
    }
    created_.insert(std::move(key));
    return true;
}

bool TargetFolders::CreateParents(wchar_t* path, std::wstring* link, std::vector<std::wstring>* made) {
    for (wchar_t* c = path + nameStart_; *c; ++c) {
        if (*c != L'/' && *c != L'\\') continue;
        *c = 0;
        bool created = CreateFolder(path, link, made);
        *c = L'\\';
        if (!created) return false;
    }
    return true;
}

}  // namespace payload
