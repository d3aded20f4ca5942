// The shell's known folders by identifier, asked of the shell and freed on every path.
#include "platform/known_folders.h"

namespace platform {

std::wstring KnownFolderPath(REFKNOWNFOLDERID folder) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(folder, 0, nullptr, &path))) result = path;
    CoTaskMemFree(path);  // also when the call failed: it may still have allocated
    return result;
}

}  // namespace platform
