// The screen's DPI for the processes started while a ScopedScreenDpi lives (every new process
// reads LogPixels); the earlier value comes back when it goes.
#pragma once

#include <windows.h>

namespace testsupport {

class ScopedScreenDpi {
public:
    explicit ScopedScreenDpi(DWORD dpi) {
        DWORD size = sizeof earlier_;
        hadValue_ = RegGetValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &earlier_, &size) ==
                    ERROR_SUCCESS;
        RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
    }
    ~ScopedScreenDpi() {
        if (hadValue_)
            RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels", REG_DWORD, &earlier_, sizeof earlier_);
        else
            RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
    ScopedScreenDpi(const ScopedScreenDpi&) = delete;
    ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

private:
    static constexpr wchar_t kKey[] = L"Control Panel\\Desktop";
    DWORD earlier_ = 0;
    bool hadValue_ = false;
};

}  // namespace testsupport
