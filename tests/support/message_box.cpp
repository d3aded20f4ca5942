/*
 * Searches the top-level windows for a message box, reads its text and answers it. Both searches
 * end in Matches: FindMessageBox makes one pass, and WaitForMessageBox repeats that pass until a
 * box turns up. The enumeration callbacks get their state through LPARAM, as a pointer to a local
 * of the function that started the enumeration.
 */
#include "message_box.h"

#include <cwchar>

#include "platform/process_list.h"
#include "wait_until.h"

namespace testsupport {
namespace {

struct Search {
    const BoxQuery* query;
    HWND found = nullptr;
};

// Texts are read with InternalGetWindowText, which sends no message: a box of a process that
// a test holds stopped as its debugger would otherwise block the search until it runs again.
bool Matches(HWND window, const BoxQuery& query) {
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    // Class and visibility come first, so the caller's filters run only on visible dialogs.
    if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) return false;
    if (query.caption) {
        // Holds 255 characters and the terminator; a longer caption is cut and so cannot equal a
        // longer query.
        wchar_t caption[256] = {};
        InternalGetWindowText(window, caption, 256);
        if (wcscmp(caption, query.caption) != 0) return false;
    }
    if (query.shownBy) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (!query.shownBy(pid)) return false;
    }
    return !query.accepts || query.accepts(window);
}

BOOL CALLBACK Visit(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    if (!Matches(window, *search->query)) return TRUE;
    search->found = window;
    // FALSE ends EnumWindows, so the first match in its order wins.
    return FALSE;
}

BOOL CALLBACK LongestStatic(HWND child, LPARAM param) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (_wcsicmp(className, L"Static") != 0) return TRUE;
    wchar_t text[4096] = {};
    InternalGetWindowText(child, text, 4096);
    auto* longest = reinterpret_cast<std::wstring*>(param);
    // Strictly longer, so the first of equally long texts stays.
    if (wcslen(text) > longest->size()) *longest = text;
    return TRUE;
}

}  // namespace

HWND FindMessageBox(const BoxQuery& query) {
    Search search{&query};
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForMessageBox(const BoxQuery& query, DWORD timeoutMs) {
    HWND box = nullptr;
    // The lambda stores each result in box, which is still null after a time-out.
    WaitUntil([&] { return (box = FindMessageBox(query)) != nullptr; }, timeoutMs);
    return box;
}

std::wstring MessageBoxText(HWND box) {
    std::wstring text;
    EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

void PressBoxButton(HWND box, int id) {
    // Posted, not sent, so the call returns before the box has handled the press.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

bool IsThisProcess(DWORD pid) { return pid == GetCurrentProcessId(); }

bool IsChildOfThisProcess(DWORD pid) {
    // Stays false when no running process has this pid.
    bool ours = false;
    platform::ProcessToolHelp().ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (entry.th32ProcessID != pid) return true;
        ours = entry.th32ParentProcessID == GetCurrentProcessId();
        return false;
    });
    return ours;
}

}  // namespace testsupport
