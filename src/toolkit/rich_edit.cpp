// The windowless one-line text box: editing, selection, scrolling, clipboard.
#include "toolkit/rich_edit.h"

#include <oleacc.h>

#include <cmath>

#include "toolkit/attribute_table.h"
#include "toolkit/control_host.h"
#include "toolkit/font_table.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {
namespace {

// Selection colour: the product's green, light enough for dark text.
constexpr std::uint32_t kSelectionColor = 0xFFB5EDD3;

}  // namespace

bool RichEdit::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"RichEdit") || Label::IsClass(className);
}

bool RichEdit::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<RichEdit>;
    static const Row table[] = {
        {L"autoselall", [](RichEdit& c, std::wstring_view v) { auto b = ParseBool(v); if (b) c.autoSelAll_ = *b; return b.has_value(); }},
        {L"wantreturn", [](RichEdit& c, std::wstring_view v) { auto b = ParseBool(v); if (b) c.wantReturn_ = *b; return b.has_value(); }},
        {L"maxchar", [](RichEdit& c, std::wstring_view v) { auto n = ParseInt(v); if (n && *n > 0) c.limit_ = static_cast<std::size_t>(*n); return n.has_value(); }},
        // Attributes of a native rich edit that a windowless one-line box meets by design:
        // one line, plain text, horizontal scrolling, its own background, DPI-scaled padding.
        {L"multiline", [](RichEdit&, std::wstring_view) { return true; }},
        {L"rich", [](RichEdit&, std::wstring_view) { return true; }},
        {L"autohscroll", [](RichEdit&, std::wstring_view) { return true; }},
        {L"transparent", [](RichEdit&, std::wstring_view) { return true; }},
        {L"nativebkcolor", [](RichEdit&, std::wstring_view) { return true; }},
        {L"EditWndUseCtrlBk", [](RichEdit&, std::wstring_view) { return true; }},
        {L"RichEditDpiTextPadding", [](RichEdit&, std::wstring_view) { return true; }},
        {L"CaretFollowTextColor", [](RichEdit&, std::wstring_view) { return true; }},
    };
    bool known = false;
    bool ok = images_.SetAttribute(name, value, &known);
    if (!known) ok = ApplyAttribute(table, *this, name, value, &known);
    if (known) { Invalidate(); return ok; }
    return Label::SetAttribute(name, value);
}

// Cuts the text to limit_ before storing it, then leaves the caret at the end with nothing
// selected. The scroll offset belongs to the old text, so it restarts from zero before the caret
// is brought into view.
void RichEdit::SetText(std::wstring text) {
    if (text.size() > limit_) text.resize(limit_);
    Label::SetText(std::move(text));
    caret_ = anchor_ = text_.size();
    scrollX_ = 0;
    ScrollToCaret();
    if (host_) host_->AccessibleEvent(EVENT_OBJECT_VALUECHANGE, this);
}

// Both ends are clamped to the text, so an oversized end selects up to the last unit. start may be
// greater than end: SelStart and SelEnd sort the two, and the caret still lands at end.
void RichEdit::SetSel(std::size_t start, std::size_t end) {
    anchor_ = std::min(start, text_.size());
    caret_ = std::min(end, text_.size());
    ScrollToCaret();
    CaretMoved();
}

// Typing, pasting, cutting and deleting all come through here, so the limit, the scrolling and the
// notifications are handled in one place. Empty text deletes the selection; with nothing selected
// the text goes in at the caret.
void RichEdit::ReplaceSel(std::wstring_view text) {
    std::size_t from = SelStart(), to = SelEnd();
    std::wstring insert(text);
    // Room is counted as if the selection were already gone: with a limit of 10, 8 units of text
    // and 3 selected, 10 - 5 = 5 units fit. The inner min stops the unsigned subtraction from
    // wrapping when the text is longer than a limit lowered afterwards.
    std::size_t room = limit_ - std::min(limit_, text_.size() - (to - from));
    if (insert.size() > room) insert.resize(room);
    text_.replace(from, to - from, insert);
    caret_ = anchor_ = from + insert.size();
    ScrollToCaret();
    CaretMoved();
    Notify(L"textchanged");
    if (host_) host_->AccessibleEvent(EVENT_OBJECT_VALUECHANGE, this);
}

int RichEdit::XOfPosition(std::size_t pos) const {
    if (!host_ || pos == 0) return 0;
    return host_->TextAdvance(text_, std::min(pos, text_.size()), font_);
}

// Finds the boundary between characters nearest to the point, after adding scrollX_ to get from
// the screen to unscrolled text. With boundaries at 0, 8 and 16, x = 11 gives distances 11, 3 and
// 5, so position 1. The strict comparison gives a tie to the earlier position. A prefix is
// measured per position, so the cost grows with the text.
std::size_t RichEdit::PositionFromPoint(POINT pt) const {
    RECT r = TextRect();
    int x = pt.x - r.left + scrollX_;
    std::size_t best = 0;
    int bestDistance = std::abs(x);
    for (std::size_t i = 1; i <= text_.size(); ++i) {
        int d = std::abs(XOfPosition(i) - x);
        if (d < bestDistance) { bestDistance = d; best = i; }
    }
    return best;
}

RECT RichEdit::CaretRect() const {
    RECT r = TextRect();
    int x = r.left + XOfPosition(caret_) - scrollX_;
    int lineHeight = host_ ? host_->MeasureText(L"Ay", font_).cy : (r.bottom - r.top);
    // Centres one line in the text rectangle: a 20 pixel line in 30 pixels starts 5 below the top.
    // For a line taller than the rectangle, max keeps the top at the edge and min below cuts the
    // height.
    int top = r.top + std::max(0, (static_cast<int>(r.bottom - r.top) - lineHeight) / 2);
    return RECT{x, top, x + 1, top + std::min<int>(lineHeight, r.bottom - r.top)};
}

// Scrolls by the least amount that shows the caret. With a width of 100 and the caret at 150,
// scrollX_ becomes 51 and the caret lands on pixel 99, the last one visible.
void RichEdit::ScrollToCaret() {
    RECT r = TextRect();
    int width = r.right - r.left;
    // Without a usable width there is nothing to fit the caret into, so the offset stays as it is.
    if (width <= 0) return;
    int x = XOfPosition(caret_);
    if (x - scrollX_ > width - 1) scrollX_ = x - width + 1;
    if (x - scrollX_ < 0) scrollX_ = x;
    int total = XOfPosition(text_.size());
    // Takes back scrolling that shortened text no longer needs. With 120 pixels of text, a width
    // of 100 and an offset of 51, the offset drops to 21 and the text again ends at pixel 99. Text
    // that fits gives 0.
    if (total - scrollX_ < width - 1) scrollX_ = std::max(0, total - width + 1);
}

// With extend the anchor stays put and the selection stretches from it to the caret; without it
// the anchor follows and the selection collapses.
void RichEdit::MoveCaret(std::size_t pos, bool extend) {
    caret_ = std::min(pos, text_.size());
    if (!extend) anchor_ = caret_;
    ScrollToCaret();
    CaretMoved();
}

void RichEdit::CaretMoved() {
    Invalidate();
    // The input method's composition window follows the caret.
    if (host_ && host_->HostWindowSink() && IsFocused()) host_->HostWindowSink()->OnFocusChanged(this);
}

void RichEdit::Paint(Gdiplus::Graphics& g) {
    // In high contrast: a box in the window colours, its frame the highlight while focused.
    const ContrastTheme* contrast = HighContrast();
    std::uint32_t textColour = textColor_, selectionColour = kSelectionColor;
    if (contrast) {
        int line = std::max(1, Scale(1));
        DrawFramedBox(g, pos_, IsFocused() ? 2 * line : line, contrast->window,
                      !enabled_ ? contrast->grayText : IsFocused() ? contrast->highlight : contrast->windowText);
        textColour = enabled_ ? contrast->windowText : contrast->grayText;
        selectionColour = contrast->highlight;
    } else {
        PaintBkColor(g);
        PaintImage(g, bkImage_);
        PaintImage(g, images_.For(State(), StateImages::Order::kTextBox));
    }
    if (!host_) return;

    RECT r = TextRect();
    if (r.right <= r.left || r.bottom <= r.top) return;
    Gdiplus::Region old;
    g.GetClip(&old);
    g.SetClip(Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), Gdiplus::CombineModeIntersect);
    RECT caret = CaretRect();
    if (IsFocused() && SelStart() != SelEnd()) {
        int x0 = r.left + XOfPosition(SelStart()) - scrollX_, x1 = r.left + XOfPosition(SelEnd()) - scrollX_;
        Gdiplus::SolidBrush sel{Gdiplus::Color(selectionColour)};
        g.FillRectangle(&sel, x0, caret.top, x1 - x0, caret.bottom - caret.top);
    }
    Gdiplus::Font* font = host_->Fonts().Get(font_, host_->ScalePercent());
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                          Gdiplus::StringFormatFlagsNoWrap);
    format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
    Gdiplus::SolidBrush brush{Gdiplus::Color(textColour)};
    host_->PrepareText(g);
    Gdiplus::RectF layout(static_cast<Gdiplus::REAL>(r.left - scrollX_), static_cast<Gdiplus::REAL>(r.top),
                          static_cast<Gdiplus::REAL>(r.right - r.left + scrollX_ + 4096), static_cast<Gdiplus::REAL>(r.bottom - r.top));
    g.DrawString(text_.c_str(), static_cast<INT>(text_.size()), font, layout, &format, &brush);
    if (IsFocused()) g.FillRectangle(&brush, caret.left, caret.top, std::max(1, Scale(1)), caret.bottom - caret.top);
    g.SetClip(&old);
}

// Returns true once the clipboard has accepted the data; cutting depends on this before it deletes
// anything.
bool RichEdit::Copy() const {
    if (SelStart() == SelEnd() || !OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    std::wstring part = text_.substr(SelStart(), SelEnd() - SelStart());
    // One unit more than the selection, because CF_UNICODETEXT ends with a null; the copy below
    // takes it from c_str(). The clipboard requires movable memory.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(wchar_t));
    bool ok = false;
    if (mem) {
        if (void* p = GlobalLock(mem)) {
            std::copy(part.c_str(), part.c_str() + part.size() + 1, static_cast<wchar_t*>(p));
            GlobalUnlock(mem);
            ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        }
        if (!ok) GlobalFree(mem);  // the clipboard owns it only when SetClipboardData succeeds
    }
    CloseClipboard();
    return ok;
}

void RichEdit::Paste() {
    if (!OpenClipboard(nullptr)) return;
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The block's size bounds the scan, in case the data has no terminating null.
            std::size_t max = GlobalSize(data) / sizeof(wchar_t);
            std::size_t n = 0;
            while (n < max && p[n] && p[n] != L'\r' && p[n] != L'\n') ++n;  // one line
            text.assign(p, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    // Runs after the clipboard is closed, so handlers of the change notification do not find it
    // held open. If the first line is empty the selection is left alone.
    if (!text.empty()) ReplaceSel(text);
}

bool RichEdit::OnKey(const ControlEvent& e) {
    std::size_t n = text_.size();
    switch (e.key) {
        case VK_LEFT:
            // With a selection, a plain arrow collapses it to the edge on that side instead of
            // moving one unit further.
            if (!e.shift && SelStart() != SelEnd()) MoveCaret(SelStart(), false);
            else MoveCaret(caret_ > 0 ? caret_ - 1 : 0, e.shift);
            return true;
        case VK_RIGHT:
            if (!e.shift && SelStart() != SelEnd()) MoveCaret(SelEnd(), false);
            else MoveCaret(caret_ < n ? caret_ + 1 : n, e.shift);
            return true;
        case VK_HOME: MoveCaret(0, e.shift); return true;
        case VK_END: MoveCaret(n, e.shift); return true;
        case VK_DELETE:
            // With nothing selected, the next unit is selected first and then removed like a
            // selection: in "abc" with the caret at 1 the anchor goes to 2 and "b" disappears. At
            // the end of the text nothing is selected, so no change is announced.
            if (SelStart() == SelEnd() && caret_ < n) anchor_ = caret_ + 1;
            if (SelStart() != SelEnd()) ReplaceSel(L"");
            return true;
        case VK_BACK:
            // The same trick toward the left: the anchor steps back one unit, and at position 0
            // nothing happens.
            if (SelStart() == SelEnd() && caret_ > 0) anchor_ = caret_ - 1;
            if (SelStart() != SelEnd()) ReplaceSel(L"");
            return true;
        default: break;
    }
    if (e.control) {
        switch (e.key) {
            case 'A': anchor_ = 0; MoveCaret(n, true); return true;
            case 'C': Copy(); return true;
            // The selection is removed only after a successful copy, so a busy clipboard does not
            // lose text.
            case 'X': if (Copy()) ReplaceSel(L""); return true;
            case 'V': Paste(); return true;
            default: break;
        }
    }
    return false;
}

bool RichEdit::OnEvent(const ControlEvent& e) {
    if (!enabled_) return false;
    switch (e.kind) {
        case ControlEvent::kMouseEnter: hot_ = true; Invalidate(); return true;
        case ControlEvent::kMouseLeave: hot_ = false; Invalidate(); return true;
        case ControlEvent::kMouseDown:
            // selecting_ lets later mouse moves extend the selection from the anchor. A plain
            // press sets that anchor here; with shift the earlier one is kept.
            pushed_ = selecting_ = true;
            MoveCaret(PositionFromPoint(e.point), e.shift);
            return true;
        case ControlEvent::kDoubleClick: anchor_ = 0; MoveCaret(text_.size(), true); return true;
        case ControlEvent::kMouseMove:
            if (selecting_) MoveCaret(PositionFromPoint(e.point), true);
            return true;
        case ControlEvent::kMouseUp: pushed_ = selecting_ = false; Invalidate(); return true;
        case ControlEvent::kSetFocus:
            // Sets both ends directly rather than through MoveCaret, so the view does not jump to
            // the end of the text.
            if (autoSelAll_) { anchor_ = 0; caret_ = text_.size(); }
            Invalidate();
            return true;
        // Ends a drag in progress, so mouse moves stop selecting even if no button release
        // arrives.
        case ControlEvent::kKillFocus: selecting_ = pushed_ = false; Invalidate(); return true;
        case ControlEvent::kKeyDown: return OnKey(e);
        case ControlEvent::kChar:
            if (e.key < 0x20 || e.key == 0x7F) return false;  // control characters come as keys
            {
                wchar_t ch = static_cast<wchar_t>(e.key);
                ReplaceSel(std::wstring_view(&ch, 1));
            }
            return true;
        default: return false;
    }
}

void RichEdit::Describe(AccessibleData& data) const {
    Control::Describe(data);
    data.role = ROLE_SYSTEM_TEXT;
    // Named by the skin, never by its own text: that is the value.
    data.name = !accName_.empty() ? accName_ : toolTip_;
    data.value = text_;
}

}  // namespace toolkit
