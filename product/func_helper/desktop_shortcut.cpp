// Desktop link through the shell's link object (IShellLinkW saved with IPersistFile).
#include "desktop_shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <utility>

namespace funchelper {

namespace {

class ScopedCoInitialize {
public:
    ScopedCoInitialize() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    // A thread already in another apartment (RPC_E_CHANGED_MODE) still has COM; only a
    // successful call is balanced.
    ~ScopedCoInitialize() { if (SUCCEEDED(result_)) CoUninitialize(); }
    ScopedCoInitialize(const ScopedCoInitialize&) = delete;
    ScopedCoInitialize& operator=(const ScopedCoInitialize&) = delete;
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

template <typename T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() { if (p_) p_->Release(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* operator->() const { return p_; }
    void** put() { return reinterpret_cast<void**>(&p_); }

private:
    T* p_ = nullptr;
};

// The name becomes a file name on the desktop: nothing that could leave that folder.
bool IsPlainFileName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.size() < MAX_PATH &&
           name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

bool CreateDesktopLink(const std::wstring& exePath, const std::wstring& productName) {
    if (exePath.empty() || !IsPlainFileName(productName)) return false;
    wchar_t desktop[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return false;
    const std::wstring linkPath = std::wstring(desktop) + L"\\" + productName + L".lnk";

    ScopedCoInitialize com;
    if (!com.usable()) return false;
    ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
        return false;
    if (FAILED(link->SetPath(exePath.c_str())) || FAILED(link->SetWorkingDirectory(FolderOf(exePath).c_str())) ||
        FAILED(link->SetDescription(productName.c_str())) || FAILED(link->SetIconLocation(exePath.c_str(), 0)))
        return false;
    ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

}  // namespace funchelper
