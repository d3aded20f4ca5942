// The skinned window's tooltip: made after the first frame, retargeted as the pointer moves.
#include "toolkit/window_tooltip.h"

#include <commctrl.h>

#include <string>

#include "toolkit/control.h"
#include "toolkit/control_host.h"

namespace toolkit {
namespace {

COLORREF ToColorRef(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

void WindowToolTip::Create(HWND window, std::uint32_t backgroundArgb, std::uint32_t textArgb) {
    INITCOMMONCONTROLSEX icc = {};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!tip_) return;
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = window;
    ti.uId = 1;
    ti.lpszText = const_cast<wchar_t*>(L"");
    GetClientRect(window, &ti.rect);
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tip_, TTM_SETTIPBKCOLOR, ToColorRef(backgroundArgb), 0);
    SendMessageW(tip_, TTM_SETTIPTEXTCOLOR, ToColorRef(textArgb), 0);
}

void WindowToolTip::Follow(HWND window, ControlHost* host, POINT pt) {
    if (!tip_ || !host) return;
    Control* owner = host->ToolTipAt(pt);
    if (owner == shownFor_) return;
    shownFor_ = owner;
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = window;
    ti.uId = 1;
    GetClientRect(window, &ti.rect);
    std::wstring text = owner ? owner->ToolTip() : std::wstring();
    ti.lpszText = text.data();
    SendMessageW(tip_, TTM_POP, 0, 0);
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

}  // namespace toolkit
