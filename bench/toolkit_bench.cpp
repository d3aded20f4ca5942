// One measured start of a window, printed as "<ms> <ms since process start> <KiB>": the time
// from the skin bytes in memory to the first frame on screen, the same end measured from the
// creation of the process, and the peak working set the window added.
//   toolkit_bench skin <skin.zip> <dpi>     the toolkit: package, layout, images, first frame
//   toolkit_bench plain <width> <height>    a plain Win32 window of that size, first WM_PAINT
//   toolkit_bench phases <skin.zip> <dpi>   where the toolkit's start goes, one line per phase:
//                                           "<phase> <ms>" (COM and GDI+ start, package,
//                                           layout file, control tree, layout, background, frames)
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/image_cache.h"
#include "toolkit/toolkit.h"

namespace {

class BenchWindow : public toolkit::WindowImplBase {
protected:
    const wchar_t* GetWindowClassName() const override { return L"ToolkitBenchWindow"; }
    std::string GetSkinFile() const override { return "Layout/Layout.xml"; }
};

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Milliseconds since this process was created.
double SinceProcessStart() {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER a{{created.dwLowDateTime, created.dwHighDateTime}}, b{{now.dwLowDateTime, now.dwHighDateTime}};
    return static_cast<double>(b.QuadPart - a.QuadPart) / 10000.0;
}

SIZE_T WorkingSet(bool peak) {
    PROCESS_MEMORY_COUNTERS pmc{};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return peak ? pmc.PeakWorkingSetSize : pmc.WorkingSetSize;
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The start of a skinned window taken apart, each phase timed on its own, in the order a
// window goes through them (the background is decoded before the first frame here, so that
// frame's time is the rest: the SVG cells it draws, rasterised, and the drawing itself).
int Phases(const wchar_t* skinPath, int dpi) {
    double t = Now();
    auto phase = [&t](const char* name) {
        double now = Now();
        std::printf("%-34s %8.1f\n", name, now - t);
        t = now;
    };
    std::printf("%-34s %8.1f\n", "process start to main", SinceProcessStart());
    t = Now();
    CoInitialize(nullptr);
    phase("COM initialisation");
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    phase("GDI+ start-up");
    std::vector<char> bytes;
    if (!platform::ReadWholeFile(skinPath, bytes)) return 1;
    t = Now();
    std::wstring error;
    auto package = toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error);
    if (!package) return 1;
    phase("package open (ZIP directory)");
    toolkit::SkinModel model;
    if (!toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error)) return 1;
    phase("layout file (inflate, XML parse)");
    {
        toolkit::ControlHost host(model, package);
        host.SetDpi(dpi);
        phase("control tree");
        SIZE size = host.ScaledWindowSize();
        host.Layout(size);
        phase("layout (fonts, text measuring)");
        const int scale = host.ScalePercent();
        for (const wchar_t* png : {L"Image/BkViewInit.png"}) host.Images().Get(png, scale);
        phase("PNG background decode");
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * size.cy);
        host.Render(pixels.data(), size.cx, size.cy);
        phase("first frame drawn (SVG cells, text)");
        host.Render(pixels.data(), size.cx, size.cy);
        phase("second frame drawn");
    }
    Gdiplus::GdiplusShutdown(token);
    CoUninitialize();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    if (std::wstring(argv[1]) == L"phases") return Phases(argv[2], _wtoi(argv[3]));
    CoInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    std::wstring mode = argv[1];
    double start = 0, end = 0, sinceStart = 0;
    SIZE_T before = 0;
    if (mode == L"skin") {
        std::vector<char> bytes;
        if (!platform::ReadWholeFile(argv[2], bytes)) return 1;
        int dpi = _wtoi(argv[3]);
        before = WorkingSet(false);
        start = Now();
        {
            std::wstring error;
            toolkit::SetSkinPackage(toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error));
            BenchWindow window;
            if (!window.Create(nullptr, L"bench", WS_POPUP, 0, 0, 0)) return 1;
            window.SetDpi(dpi);
            window.ShowWindow();
            GdiFlush();
            end = Now();
            sinceStart = SinceProcessStart();
            toolkit::SetSkinPackage(nullptr);
        }
    } else {
        int w = _wtoi(argv[2]), h = _wtoi(argv[3]);
        before = WorkingSet(false);
        start = Now();
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlainBenchWindow";
        RegisterClassExW(&wc);
        HWND hwnd = CreateWindowExW(0, L"PlainBenchWindow", L"bench", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                                    wc.hInstance, nullptr);
        ShowWindow(hwnd, SW_SHOW);
        UpdateWindow(hwnd);
        GdiFlush();
        // Under Wine a window's pixels reach the display when its thread next waits for
        // messages; the toolkit's ShowWindow ends with this wait, and so does this window.
        MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
        end = Now();
        sinceStart = SinceProcessStart();
        DestroyWindow(hwnd);
    }
    SIZE_T added = WorkingSet(true) > before ? WorkingSet(true) - before : 0;
    wprintf(L"%.1f %.1f %zu\n", end - start, sinceStart, added / 1024);
    Gdiplus::GdiplusShutdown(token);
    CoUninitialize();
    return 0;
}
