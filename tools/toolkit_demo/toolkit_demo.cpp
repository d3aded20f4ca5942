// The toolkit on its own: renders a skin package's three views at the five scales into PNG
// files (with "contrast", in the colours of Windows' High Contrast Black theme), or shows its
// window and reports each notification in the window title (which the accessibility tests
// read from another process).
//
//   toolkit_demo render <skin.zip> <output folder> [contrast]
//   toolkit_demo show <skin.zip> [dpi]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/toolkit.h"

namespace {

// Messages the tests post to a shown window.
constexpr UINT kSelectPage = WM_APP + 1;     // wParam: page of TabMain
constexpr UINT kSetProgress = WM_APP + 2;    // wParam: value of ProgressInstall

class DemoWindow : public toolkit::WindowImplBase {
public:
    int notifications = 0;

protected:
    const wchar_t* GetWindowClassName() const override { return L"ToolkitDemoWindow"; }
    std::string GetSkinFile() const override { return "Layout/Layout.xml"; }
    void Notify(const toolkit::Notification& n) override {
        if (n.type == L"click" || n.type == L"selectchanged" || n.type == L"tabselect") {
            ++notifications;
            std::wstring title = std::to_wstring(notifications) + L" " + n.type + L" " +
                                 (n.sender ? n.sender->Name() : std::wstring());
            SetWindowTextW(GetHWND(), title.c_str());
        }
        if (n.type == L"click" && n.sender && n.sender->Name() == L"BtnClose") Close(2);
        WindowImplBase::Notify(n);
    }
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled) override {
        if (msg == kSelectPage) {
            if (auto* tab = FindControlAs<toolkit::TabLayout>(L"TabMain")) tab->SelectItem(static_cast<int>(wParam), true);
            handled = true;
        } else if (msg == kSetProgress) {
            if (auto* p = FindControlAs<toolkit::Progress>(L"ProgressInstall")) p->SetValue(static_cast<int>(wParam));
            handled = true;
        }
        return 0;
    }
    void OnDestroy() override { PostQuitMessage(0); }
};


bool PngEncoder(CLSID* clsid) {
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    std::vector<BYTE> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, size, codecs);
    for (UINT i = 0; i < count; ++i)
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) { *clsid = codecs[i].Clsid; return true; }
    return false;
}

int Render(const std::shared_ptr<const toolkit::SkinPackage>& package, const std::wstring& folder, bool contrast) {
    toolkit::SkinModel model;
    std::wstring error;
    if (!toolkit::LoadSkinModel(*package, "Layout/Layout.xml", model, &error)) {
        fwprintf(stderr, L"skin not loaded: %ls\n", error.c_str());
        return 1;
    }
    CLSID png;
    if (!PngEncoder(&png)) return 1;
    CreateDirectoryW(folder.c_str(), nullptr);
    const wchar_t* views[] = {L"init", L"install", L"complete"};
    for (int scale : {100, 125, 150, 175, 200}) {
        toolkit::ControlHost host(model, package);
        host.SetDpi(scale * 96 / 100);
        if (contrast) host.SetContrast(toolkit::HighContrastBlack());
        // The installer fills the path box in from the script; a render shows a folder of that shape.
        if (toolkit::Control* path = host.FindControl(L"EditInstallPath")) path->SetText(L"C:\\Program Files\\ZUZeved");
        for (int page = 0; page < 3; ++page) {
            static_cast<toolkit::TabLayout*>(host.FindControl(L"TabMain"))->SelectItem(page, false);
            SIZE size = host.ScaledWindowSize();
            host.Layout(size);
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * size.cy);
            host.Render(pixels.data(), size.cx, size.cy);
            Gdiplus::Bitmap bmp(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels.data()));
            std::wstring path = folder + L"\\" + (contrast ? L"contrast-" : L"") + views[page] + L"-" + std::to_wstring(scale) + L".png";
            bmp.Save(path.c_str(), &png, nullptr);
            wprintf(L"%ls\n", path.c_str());
        }
    }
    return 0;
}

int Show(int dpi) {
    DemoWindow window;
    if (!window.Create(nullptr, L"Toolkit demo", WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 0)) {
        fwprintf(stderr, L"window not created: %ls\n", window.LastError().c_str());
        return 1;
    }
    window.SetDpi(dpi > 0 ? dpi : window.MonitorDpiSnapped());
    window.CenterWindow();
    window.ShowWindow();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        fwprintf(stderr, L"usage: toolkit_demo render <skin.zip> <folder> [contrast] | show <skin.zip> [dpi]\n");
        return 2;
    }
    CoInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    int rc = 1;
    {
        std::vector<char> bytes;
        std::wstring error;
        std::shared_ptr<const toolkit::SkinPackage> package;
        if (platform::ReadWholeFile(argv[2], bytes) && !bytes.empty()) package = toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error);
        else error = L"cannot read the file";
        if (!package) {
            fwprintf(stderr, L"skin package not loaded: %ls\n", error.c_str());
        } else if (std::wstring(argv[1]) == L"render" && argc >= 4) {
            rc = Render(package, argv[3], argc >= 5 && std::wstring(argv[4]) == L"contrast");
        } else if (std::wstring(argv[1]) == L"show") {
            toolkit::SetSkinPackage(package);
            rc = Show(argc >= 4 ? _wtoi(argv[3]) : 0);
            toolkit::SetSkinPackage(nullptr);
        }
    }
    Gdiplus::GdiplusShutdown(token);
    CoUninitialize();
    return rc;
}
