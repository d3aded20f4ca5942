#include "session/deployment_switches.h"

#include <windows.h>

#include "platform/text.h"
#include "platform/unique_resource.h"

namespace session {
namespace {

bool DoNotTrack() {
    wchar_t value[8] = {};
    DWORD length = GetEnvironmentVariableW(L"DO_NOT_TRACK", value, 8);
    return length == 1 && value[0] == L'1';
}

// The console of the program that started the installer (a GUI program gets none of its
// own), opened into console; null without one.
HANDLE OpenParentConsole(platform::UniqueHandle& console) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return nullptr;
    console.reset(out);
    return out;
}

}  // namespace

DeploymentSwitches ReadDeploymentSwitches(const CommandLineArgs& args) {
    DeploymentSwitches switches;
    switches.unattended = args.Has(L"Unattended");
    switches.passive = args.Has(L"Passive");
    switches.noNetwork = args.Has(L"NoNetwork") || DoNotTrack();
    switches.showUsage = args.Has(L"?");
    args.Get(L"Log", switches.logPath);
    return switches;
}

void ShowUsage(const wchar_t* text, const wchar_t* caption, bool boxAllowed) {
    // The standard output the installer inherited (a pipe, a file), else the console.
    platform::UniqueHandle console;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) out = OpenParentConsole(console);
    if (!out) {
        if (boxAllowed) MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(out, &mode)) {
        WriteConsoleW(out, text, static_cast<DWORD>(wcslen(text)), &written, nullptr);
    } else {
        // A pipe or a file: UTF-8, which every reader of a redirected output can take.
        std::string utf8 = platform::WideToUtf8(text);
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

}  // namespace session
