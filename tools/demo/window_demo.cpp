// The demo's windowed install: starts the installer as a double-click does, then uses its
// window as a person would, through the window's accessibility interface: reads the first
// view, presses the install button, watches the progress, presses the start button on the
// completion view. Saves a screenshot of each view and prints what it saw, the installer's
// debug output and its exit code.
//   window_demo.exe <installer> <screenshot folder>
#include <windows.h>
#include <oleacc.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "installer_window.h"

namespace {

void Say(const std::wstring& text) {
    std::string utf8(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
    std::fflush(stdout);
}

// Whether two captures of the window differ in more than a few pixels (a new view, not a
// caret).
bool Differs(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return !a.empty();
    std::size_t different = 0;
    for (std::size_t i = 0; i < a.size(); ++i) different += a[i] != b[i];
    return different > a.size() / 20;
}

int Fail(const std::wstring& what) {
    Say(L"window demo: " + what);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return Fail(L"usage: window_demo <installer> <screenshot folder>");
    const std::wstring folder = argv[2];
    CoInitialize(nullptr);
    int code = 0;
    {
        windowtest::InstallerRun installer(L"\"" + std::wstring(argv[1]) + L"\"");
        if (!installer.WaitForWindow()) return Fail(L"no installer window appeared");
        if (!installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, L"快速安装")) return Fail(L"no install button");
        wchar_t title[128] = {};
        GetWindowTextW(installer.Window(), title, 128);
        Say(L"window \"" + std::wstring(title) + L"\" shows its first view; nothing is installed yet");
        Say(L"  install folder: " + installer.PathText());
        for (const auto& option : installer.ReadAll(ROLE_SYSTEM_CHECKBUTTON))
            Say(L"  [" + std::wstring(option.Checked() ? L"x" : L" ") + L"] " + option.name);
        installer.SaveScreenshot(folder + L"\\1-first-view.png");

        Say(L"pressing 快速安装 (install)");
        SIZE size{};
        const std::vector<std::uint32_t> firstView = installer.CapturePixels(size);
        installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"快速安装");
        // The sample installs in a second or two, less than a walk of the accessibility tree
        // may take on a busy machine: the screen is watched instead, and the first frame
        // after the first view's is the install view's.
        bool changed = false;
        for (int i = 0; i < 3000 && !changed; ++i) {
            SIZE now{};
            changed = Differs(installer.CapturePixels(now), firstView);
            if (!changed) Sleep(10);
        }
        if (!changed) return Fail(L"no install view");
        installer.SaveScreenshot(folder + L"\\2-install-view.png");
        Say(L"install view shown");

        if (!installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, L"立即体验", {}, 180000)) return Fail(L"no completion view");
        Say(L"completion view: the install finished");
        Sleep(300);
        installer.SaveScreenshot(folder + L"\\3-completion-view.png");

        Say(L"pressing 立即体验 (start the product)");
        installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"立即体验");
        if (!installer.Finished(60000)) return Fail(L"the installer did not end");
        const auto& result = installer.Result();
        Say(L"the installer's debug output:");
        for (const std::wstring& line : result.debugLines) {
            std::wstring shown = line;
            while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r')) shown.pop_back();
            Say(L"  " + shown);
        }
        Say(L"exit code " + std::to_wstring(result.exitCode));
        code = static_cast<int>(result.exitCode);
    }
    CoUninitialize();
    return code;
}
