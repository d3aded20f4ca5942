// The skinned window's input method, following the focused text box.
#include "toolkit/window_ime.h"

#include "platform/gdi_owners.h"
#include "platform/input_context.h"
#include "toolkit/control_host.h"
#include "toolkit/font_table.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/rich_edit.h"

namespace toolkit {

void WindowIme::Attach(HWND window) {
    default_ = ImmAssociateContext(window, nullptr);  // no input method until a text box has the focus
}

void WindowIme::Follow(HWND window, ControlHost& host) {
    auto* edit = dynamic_cast<RichEdit*>(host.Focused());
    if (!edit) {
        ImmAssociateContext(window, nullptr);
        return;
    }
    ImmAssociateContext(window, default_);
    platform::WindowInputContext imc(window);
    if (!imc) return;
    RECT caret = edit->CaretRect();
    COMPOSITIONFORM cf{};
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = POINT{caret.left, caret.top};
    ImmSetCompositionWindow(imc.get(), &cf);
    CANDIDATEFORM cand{};
    cand.dwIndex = 0;
    cand.dwStyle = CFS_EXCLUDE;
    cand.ptCurrentPos = POINT{caret.left, caret.bottom};
    cand.rcArea = caret;
    ImmSetCandidateWindow(imc.get(), &cand);
    // The composition text looks like the box's own text.
    LOGFONTW lf{};
    Gdiplus::Font* font = host.Fonts().Get(edit->Font(), host.ScalePercent());
    platform::WindowDC dc(window);
    Gdiplus::Graphics g(dc.get());
    if (font && font->GetLogFontW(&g, &lf) == Gdiplus::Ok) ImmSetCompositionFontW(imc.get(), &lf);
}

}  // namespace toolkit
