// Drives a running installer's window as its users do: a screen-reader user through the
// window's accessibility interface (controls found by role and name, default actions,
// values), a keyboard user with real key input, and anyone by answering its message boxes.
// Also captures what the screen shows of the window.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "process_runner.h"

namespace windowtest {

// One object of the window's accessibility tree.
struct AccessibleNode {
    long role = 0;
    std::wstring name, value;
    long states = 0;
    RECT location{};  // screen pixels
    IAccessible* object = nullptr;  // owned by the tree it came from

    bool Shown() const { return !(states & STATE_SYSTEM_INVISIBLE); }
    bool Enabled() const { return !(states & STATE_SYSTEM_UNAVAILABLE); }
    bool Checked() const { return (states & STATE_SYSTEM_CHECKED) != 0; }
};

// Every object of the tree, in document order; released when the tree goes.
class AccessibleTree {
public:
    explicit AccessibleTree(HWND window);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    const std::vector<AccessibleNode>& Nodes() const { return nodes_; }
    // The first shown object of the role and name.
    const AccessibleNode* Find(long role, const std::wstring& name) const;
    // The first shown object of the role whose location lies inside the other's.
    const AccessibleNode* FindInside(long role, const AccessibleNode& outer) const;

private:
    void Walk(IAccessible* object);
    std::vector<AccessibleNode> nodes_;
};

// A message box shown by the installer.
struct MessageBoxSeen {
    HWND window = nullptr;
    std::wstring caption, text;
};

// Which window a run drives: its class, and whose it must be. A program that hands its
// window to a process of its own (the uninstaller's private copy) ends before the window
// does: such a run waits for the window, not for the program it started.
struct WindowOf {
    std::wstring className = L"CDlgInstall";
    std::function<bool(HWND)> ours;        // default: a process this test program started
    bool outlivesStartedProgram = false;
};

// One object of a tree as a row of a table: role, name and the states a user meets.
struct TreeRow {
    long role = 0;
    std::wstring name;
    long states = 0;  // focusable, checked, unavailable
    bool operator==(const TreeRow& other) const {
        return role == other.role && name == other.name && states == other.states;
    }
};
// The shown objects below the client, in the order a screen reader walks them.
std::vector<TreeRow> ShownRows(const AccessibleTree& tree);
// A row as text, for failure messages.
std::string Describe(const TreeRow& row);

// An installer started by this test, run as its debugger (exit code and debug lines).
class InstallerRun {
public:
    explicit InstallerRun(const std::wstring& commandLine, DWORD timeoutMs = 180000);
    InstallerRun(const std::wstring& commandLine, WindowOf window, DWORD timeoutMs = 180000);
    ~InstallerRun();  // ends the installer (or the process of its window) if it still runs
    InstallerRun(const InstallerRun&) = delete;
    InstallerRun& operator=(const InstallerRun&) = delete;

    // The shown window of the class (by default "CDlgInstall") of our child; null after
    // the time-out.
    HWND WaitForWindow(DWORD timeoutMs = 30000);
    // Whether the window found is gone (closed, or its process ended).
    bool WindowGone() const { return window_ && !IsWindow(window_); }
    // Waits until the window found is gone.
    bool WaitForWindowGone(DWORD timeoutMs = 30000);
    HWND Window() const { return window_; }

    // Waits until the shown control of the role and name exists and condition holds.
    bool WaitFor(long role, const std::wstring& name,
                 const std::function<bool(const AccessibleNode&)>& condition = {}, DWORD timeoutMs = 20000);
    // A fresh look at one shown control.
    std::optional<AccessibleNode> Read(long role, const std::wstring& name);
    // Asks for the default action of the shown control of the role and name; the window
    // carries it out from its queue (true when it accepted the request).
    bool Press(long role, const std::wstring& name);
    // Moves the keyboard focus to the shown control of the role and name.
    bool Focus(long role, const std::wstring& name);
    // Puts text into the path box (the window's one editable text).
    bool SetPath(const std::wstring& text);
    std::wstring PathText();
    // The folder button: the push button that floats over the path box.
    bool PressFolderButton();
    // The name of the object that has the focus, empty when none has.
    std::wstring FocusedName();
    // The shown objects below the client, fresh.
    std::vector<TreeRow> ShownTree();
    // Every shown object of the role, fresh.
    std::vector<AccessibleNode> ReadAll(long role);

    // A box of this caption shown by our child, or nothing after the time-out.
    std::optional<MessageBoxSeen> WaitForBox(const std::wstring& caption, DWORD timeoutMs = 20000);
    // Answers a box with one of its buttons (IDOK, IDCANCEL, ...).
    static void Answer(const MessageBoxSeen& box, int button);
    // The system's folder picker shown by our child (a dialog with a file-name box), or null
    // after the time-out; Choose types a folder into its name box and presses its OK.
    HWND WaitForFolderPicker(DWORD timeoutMs = 20000);
    static void Choose(HWND picker, const std::wstring& folder);
    // Whether a box of this caption of our child is shown now.
    bool BoxShown(const std::wstring& caption);

    // Real keyboard input to the window: brings it to the foreground first.
    void Foreground();
    static void Press(WORD virtualKey);
    static void Chord(WORD modifier, WORD virtualKey);
    static void Type(const std::wstring& text);

    // What the screen shows of the window's client area, saved under the test output
    // folder as <name>.png; returns the path written (empty on failure).
    std::wstring Screenshot(const std::wstring& name);
    // The same, saved as the PNG file path.
    bool SaveScreenshot(const std::wstring& path);
    std::vector<std::uint32_t> CapturePixels(SIZE& size);

    bool Finished(DWORD waitMs = 0);
    // The installer's end: waits for it (up to the run's time-out).
    const debugrun::ProcessResult& Result();

private:
    // Whether waiting for the window makes no more sense.
    bool Ended();

    WindowOf windowOf_;
    std::future<debugrun::ProcessResult> run_;
    std::optional<debugrun::ProcessResult> result_;
    HWND window_ = nullptr;
};

// Whether window belongs to a process this test program started.
bool OwnedByOurChild(HWND window);
// The test output folder (created on first use), e.g. for screenshots.
std::wstring TestOutputFolder();

}  // namespace windowtest
