// Starts copies of process_peer under chosen image names and cleans them up again.
#pragma once

#include <windows.h>

#include <string>

#include "peer_paths.h"
#include "platform/unique_resource.h"
#include "wait_until.h"

namespace testpeer {

// The peer copied to the temporary folder as imageName (so tests can look it up by name).
inline std::wstring PeerCopy(const std::wstring& imageName) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + imageName;
    CopyFileW(kProcessPeerExe, path.c_str(), FALSE);
    return path;
}

// One running peer; terminated and waited for when it goes out of scope.
class Peer {
public:
    Peer(const std::wstring& imageName, const std::wstring& args) {
        std::wstring line = L"\"" + PeerCopy(imageName) + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return;
        process_.reset(pi.hProcess);
        CloseHandle(pi.hThread);
        pid_ = pi.dwProcessId;
    }
    ~Peer() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
            TerminateProcess(process_.get(), 99);
            WaitForSingleObject(process_.get(), 5000);
        }
    }
    Peer(Peer&&) = default;

    DWORD pid() const { return pid_; }
    bool started() const { return static_cast<bool>(process_); }
    bool Running() const { return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // The exit code once it has ended within ms, or STILL_ACTIVE.
    DWORD ExitCodeWithin(DWORD ms) const {
        if (WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }

private:
    platform::UniqueHandle process_;
    DWORD pid_ = 0;
};

// Waits until a top-level window of className exists.
inline HWND WaitForWindow(const std::wstring& className, DWORD ms = 10000) {
    HWND window = nullptr;
    testsupport::WaitUntil([&] { return (window = FindWindowW(className.c_str(), nullptr)) != nullptr; }, ms);
    return window;
}

}  // namespace testpeer
