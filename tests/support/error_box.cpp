#include "error_box.h"

#include <chrono>
#include <future>

#include "message_box.h"

namespace testsupport {
namespace {

const wchar_t kErrorCaption[] = L":-( 杯具，脚本执行时发生错误";

}  // namespace

ErrorBoxRun RunAnsweringBox(const std::wstring& commandLine, const std::wstring& caption, DWORD timeoutMs,
                            int button) {
    auto run = std::async(std::launch::async, [&] { return debugrun::RunAndCapture(commandLine, timeoutMs); });
    ErrorBoxRun result;
    // Tests run in parallel, several of them starting the same program: only a box shown by
    // a process this test started is ours to answer.
    const BoxQuery query{caption.c_str(), IsChildOfThisProcess, {}};
    while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        HWND box = FindMessageBox(query);
        if (!box) continue;
        result.boxText = MessageBoxText(box);
        PressBoxButton(box, button);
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
