// File-system helpers every layer needs.
#include "platform/files.h"

#include <shlwapi.h>

#include <cwchar>
#include <vector>

#include "platform/long_paths.h"

namespace platform {

// Size 0 succeeds without calling WriteFile. 9 MiB goes out as pieces of 4, 4 and 1 MiB; after a
// failure the pieces already written stay in the file.
bool WriteAll(HANDLE file, const void* data, size_t size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    size_t done = 0;
    while (done < size) {
        size_t left = size - done;
        // Compared as size_t before the cast: casting first would cut a remainder of 4 GiB or more
        // to its low 32 bits.
        DWORD piece = left < kMaxIoPiece ? static_cast<DWORD>(left) : kMaxIoPiece;
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, piece, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool ReadWholeFile(const wchar_t* path, std::vector<char>& bytes) {
    UniqueHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.get(), &size)) return false;
    // An empty file leaves nothing to loop over and counts as read. After a failed read, bytes
    // keeps this full size with zeros behind the part that arrived.
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (done < bytes.size()) {
        size_t left = bytes.size() - done;
        DWORD piece = left < kMaxIoPiece ? static_cast<DWORD>(left) : kMaxIoPiece;
        DWORD read = 0;
        // Zero bytes means the file ended before the size measured above; without this test the
        // loop would never finish.
        if (!ReadFile(file.get(), bytes.data() + done, piece, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

std::wstring FolderOf(const std::wstring& path) {
    std::vector<wchar_t> folder(path.begin(), path.end());
    // PathRemoveFileSpecW shortens the text in place, so it needs a writable, terminated copy.
    folder.push_back(L'\0');
    PathRemoveFileSpecW(folder.data());
    return folder.data();
}

std::wstring WithoutTrailingBackslash(const std::wstring& path) {
    std::wstring buffer = path;
    PathRemoveBackslashW(buffer.data());
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

void CreateParentFolder(const std::wstring& path) {
    if (PathExistsAnyLength(path)) return;
    std::wstring parent = FolderOf(path);
    // Not the shell's folder creation: it cuts a path at MAX_PATH and makes the wrong folder.
    if (!parent.empty() && !PathExistsAnyLength(parent)) CreateFolderTree(parent);
}

bool IsDotEntry(const WIN32_FIND_DATAW& entry) {
    return wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0;
}

}  // namespace platform
