// Text controls: the label (text in a font, colour and alignment) and the button (a label
// that is pressed, with an image per state and an optional font while hovered).
#pragma once

#include "toolkit/control.h"
#include "toolkit/state_images.h"

namespace toolkit {

enum TextAlign : unsigned {
    kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2,
    kAlignTop = 0, kAlignVCenter = 4, kAlignBottom = 8,
};

class Label : public Control {
public:
    std::wstring_view ClassName() const override { return L"Label"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;

    void SetFont(int fontId) { font_ = fontId; Invalidate(); }
    int Font() const { return font_; }
    void SetTextColor(std::uint32_t argb) { textColor_ = argb; Invalidate(); }
    void SetTextAlign(unsigned align) { align_ = align; Invalidate(); }   // TextAlign flags
    void SetTextPadding(const RECT& padding) { textPadding_ = padding; NeedLayout(); }

    SIZE Measure(SIZE available) override;
    void Paint(Gdiplus::Graphics& g) override;
    void Describe(AccessibleData& data) const override;

protected:
    virtual int CurrentFont() const { return font_; }
    void PaintText(Gdiplus::Graphics& g, std::uint32_t color);
    RECT TextRect() const;

    int font_ = -1;                 // -1: the default font
    std::uint32_t textColor_ = 0xFF000000;
    std::uint32_t disabledTextColor_ = 0;
    unsigned align_ = kAlignLeft | kAlignVCenter;
    RECT textPadding_{};
    bool showPrefix_ = false;
};

class Button : public Label {
public:
    Button() { align_ = kAlignCenter | kAlignVCenter; }  // a button's text is centred unless the skin says otherwise
    std::wstring_view ClassName() const override { return L"Button"; }
    bool IsClass(std::wstring_view className) const override;
    bool SetAttribute(std::wstring_view name, std::wstring_view value) override;
    bool CanFocus() const override { return true; }

    void SetHotFont(int fontId) { hotFont_ = fontId; }

    void Paint(Gdiplus::Graphics& g) override;
    bool OnEvent(const ControlEvent& event) override;
    void Describe(AccessibleData& data) const override;
    bool DoDefaultAction() override;

protected:
    // Called when the button is pressed (mouse up inside, Space, Enter, default action).
    virtual void Activate();
    int CurrentFont() const override;
    const ImageSpec* StateImage() const;
    void PaintInContrast(Gdiplus::Graphics& g, const ContrastTheme& theme);

    StateImages images_;
    std::uint32_t hotTextColor_ = 0, pushedTextColor_ = 0;
    int hotFont_ = -1;
};

}  // namespace toolkit
