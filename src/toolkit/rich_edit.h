// The one-line text box ("RichEdit" in a skin): drawn by the toolkit like every other
// control, with its own caret, selection, scrolling, clipboard and input-method support, so
// it works inside a layered window (which cannot show native child windows).
#pragma once

#include "toolkit/label.h"

namespace toolkit {

class RichEdit : public Label {
public:
    std::wstring_view ClassName() const override { return L"RichEdit"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool CanFocus() const override { return true; }

    void SetText(std::wstring text) override;
    // Selection as [start, end) in UTF-16 units; the caret is at end.
    void SetSel(std::size_t start, std::size_t end);
    std::size_t SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::size_t SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    void ReplaceSel(std::wstring_view text);
    void SetLimitText(std::size_t limit) { limit_ = limit; }
    // Where the caret is drawn, in client pixels (the input method's window follows it).
    RECT CaretRect() const;

    void Paint(Gdiplus::Graphics& g) override;
    bool OnEvent(const ControlEvent& event) override;
    void Describe(AccessibleData& data) const override;

private:
    std::size_t PositionFromPoint(POINT pt) const;
    int XOfPosition(std::size_t pos) const;   // relative to the text's left edge, unscrolled
    void MoveCaret(std::size_t pos, bool extend);
    void ScrollToCaret();
    void CaretMoved();
    bool Copy() const;
    void Paste();
    bool OnKey(const ControlEvent& event);

    StateImages images_;
    std::size_t caret_ = 0, anchor_ = 0;
    std::size_t limit_ = 260;
    int scrollX_ = 0;
    bool selecting_ = false;
    bool autoSelAll_ = false;
    bool wantReturn_ = false;
};

}  // namespace toolkit
