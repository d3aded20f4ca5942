// Starts a program and measures the time until its window's first frame is on the screen:
// the window of the given class, shown, with pixels in its rectangle that differ from what
// the screen showed there before the start. Prints the milliseconds and ends the program.
//   first_frame.exe <window class> <program> [arguments...]
#include <windows.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Polls the screen until a new process has a visible window whose pixels differ from a screenshot
// taken before it started. wmain captures the primary screen, starts the clock and the process,
// then on each round finds the window through FindShown and compares its rectangle, read by
// Capture, with the same area of the screenshot. Search carries the class and process id into the
// enumeration and the window handle out.
struct Search {
    const wchar_t* className;
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    // The process id keeps out a window of the same class that belongs to another running
    // instance. TRUE moves on to the next window; FALSE ends the enumeration at the first match.
    if (pid != search->pid || wcscmp(name, search->className) != 0 || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The screen's pixels inside rc (screen coordinates).
std::vector<std::uint32_t> Capture(const RECT& rc) {
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    std::vector<std::uint32_t> pixels(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0));
    if (pixels.empty()) return pixels;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // first.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height asks for top-down rows, so pixel (x, y) lies at y * w + x, the order wmain
    // relies on.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& frequency) {
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: first_frame <window class> <program> [arguments...]\n");
        return 2;
    }
    std::wstring commandLine = L"\"" + std::wstring(argv[2]) + L"\"";
    for (int i = 3; i < argc; ++i) commandLine += L" " + std::wstring(argv[i]);
    RECT screenRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Captured before the clock starts, so the cost of this copy is not part of the result.
    const std::vector<std::uint32_t> before = Capture(screenRect);

    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        fwprintf(stderr, L"cannot start %ls (error %lu)\n", argv[2], GetLastError());
        return 1;
    }
    double painted = -1;
    Search search{argv[1], process.dwProcessId, nullptr};
    for (;;) {
        QueryPerformanceCounter(&now);
        // After 30 seconds or once the process has ended, painted stays -1 and the failure message
        // follows.
        if (Milliseconds(start, now, frequency) > 30000 || WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
            break;
        if (!search.found) EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            RECT rc{};
            GetWindowRect(search.found, &rc);
            // Clipping keeps the indexes into before within its bounds. With no overlap rc becomes
            // empty, Capture returns no pixels, and the loop that divides by w does not run.
            IntersectRect(&rc, &rc, &screenRect);
            std::vector<std::uint32_t> shown = Capture(rc);
            bool changed = false;
            int w = rc.right - rc.left;
            for (size_t i = 0; i < shown.size() && !changed; ++i) {
                // With left 100, top 50 and w 200, i = 405 gives x = 105 and y = 52; on a 1920
                // wide screen that is before[99945].
                size_t x = static_cast<size_t>(rc.left) + i % static_cast<size_t>(w);
                size_t y = static_cast<size_t>(rc.top) + i / static_cast<size_t>(w);
                changed = (shown[i] & 0xFFFFFFu) != (before[y * static_cast<size_t>(screenRect.right) + x] & 0xFFFFFFu);
            }
            if (changed) {
                QueryPerformanceCounter(&now);
                painted = Milliseconds(start, now, frequency);
                break;
            }
        }
        Sleep(1);
    }
    // Termination is asynchronous, hence the bounded wait after it.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (painted < 0) {
        fwprintf(stderr, L"no painted window of class %ls\n", argv[1]);
        return 1;
    }
    wprintf(L"%.1f\n", painted);
    return 0;
}
