#include "error_box.h"

#include <tlhelp32.h>

#include <chrono>
#include <future>

#include "platform/unique_resource.h"

namespace testsupport {
namespace {

const wchar_t kErrorCaption[] = L":-( 杯具，脚本执行时发生错误";

struct BoxSearch {
    const std::wstring* caption = nullptr;
    HWND window = nullptr;
    std::wstring text;
};

// Tests run in parallel, several of them starting the same program: only a box shown by a
// process this test started is ours to answer.
bool OwnedByOurChild(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    platform::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = snapshot && Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry))
        if (entry.th32ProcessID == pid) return entry.th32ParentProcessID == GetCurrentProcessId();
    return false;
}

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    wchar_t className[32] = {}, caption[128] = {}, text[2048] = {};
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, caption, 128);
    if (wcscmp(className, L"#32770") != 0 || *search->caption != caption) return TRUE;
    if (!OwnedByOurChild(window)) return TRUE;
    GetDlgItemTextW(window, 0xFFFF, text, 2048);  // the message box's text control
    search->window = window;
    search->text = text;
    return FALSE;
}

}  // namespace

ErrorBoxRun RunAnsweringBox(const std::wstring& commandLine, const std::wstring& caption, DWORD timeoutMs) {
    auto run = std::async(std::launch::async, [&] { return debugrun::RunAndCapture(commandLine, timeoutMs); });
    ErrorBoxRun result;
    while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        BoxSearch search;
        search.caption = &caption;
        EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
        if (!search.window || !IsWindowVisible(search.window)) continue;
        result.boxText = search.text;
        PostMessageW(search.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(search.window, IDOK)));
    }
    result.process = run.get();
    return result;
}

ErrorBoxRun RunAnsweringErrorBox(const std::wstring& commandLine, DWORD timeoutMs) {
    return RunAnsweringBox(commandLine, kErrorCaption, timeoutMs);
}

std::wstring BesideTestProgram(const wchar_t* fileName) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + fileName;
}

}  // namespace testsupport
