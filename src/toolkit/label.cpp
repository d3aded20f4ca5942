// Labels and buttons: text with the skin's font, colour and alignment; button states.
#include "toolkit/label.h"

#include <oleacc.h>

#include <cmath>

#include "toolkit/attribute_table.h"
#include "toolkit/control_host.h"
#include "toolkit/font_table.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {
namespace {

// A value that does not parse returns false before target is written, so the font set earlier
// stays in force.
bool SetFontId(int& target, std::wstring_view value) {
    auto v = ParseInt(value);
    if (!v) return false;
    target = *v;
    return true;
}

bool SetColor(std::uint32_t& target, std::wstring_view value) {
    auto c = ParseColor(value);
    if (!c) return false;
    target = *c;
    return true;
}

}  // namespace

bool Label::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Label") || Control::IsClass(className);
}

bool Label::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Label>;
    // Built once, on the first call. The lambdas capture nothing and get the control as an
    // argument, so one table serves all labels.
    static const Row table[] = {
        {L"font", [](Label& c, std::wstring_view v) { return SetFontId(c.font_, v); }},
        {L"textcolor", [](Label& c, std::wstring_view v) { return SetColor(c.textColor_, v); }},
        {L"disabledtextcolor", [](Label& c, std::wstring_view v) { return SetColor(c.disabledTextColor_, v); }},
        {L"align", [](Label& c, std::wstring_view v) {
             // align_ packs two choices: the low two bits are horizontal, 4 and 8 are vertical.
             // Only the horizontal bits are cleared here, and left is 0, so it needs no branch.
             // From the default 4, "right" gives 4 | 2 = 6.
             c.align_ &= ~3u;
             if (v.find(L"center") != std::wstring_view::npos && v.find(L"vcenter") == std::wstring_view::npos)
                 c.align_ |= kAlignCenter;
             else if (v.find(L"right") != std::wstring_view::npos)
                 c.align_ |= kAlignRight;
             return true;
         }},
        {L"valign", [](Label& c, std::wstring_view v) {
             // Keeps the horizontal bits and drops the vertical ones: 6 with "bottom" becomes 2 |
             // 8 = 10. A value naming neither top nor bottom centres the text vertically.
             c.align_ &= 3u;
             if (v.find(L"top") != std::wstring_view::npos) c.align_ |= kAlignTop;
             else if (v.find(L"bottom") != std::wstring_view::npos) c.align_ |= kAlignBottom;
             else c.align_ |= kAlignVCenter;
             return true;
         }},
        {L"textpadding", [](Label& c, std::wstring_view v) {
             auto r = ParseRect(v);
             // One negative side rejects the whole value and leaves the old padding untouched.
             if (!r || r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0) return false;
             c.textPadding_ = *r;
             return true;
         }},
        {L"showhtml", [](Label&, std::wstring_view) { return true; }},
    };
    bool known = false;
    bool ok = ApplyAttribute(table, *this, name, value, &known);
    // known tells a rejected value from a foreign name: a name in this table ends here even when
    // its value was bad, and other names go on to the base class.
    if (known) { Invalidate(); return ok; }
    return Control::SetAttribute(name, value);
}

// The result can be empty or inverted when the padding is larger than the control, so PaintText
// tests it before drawing.
RECT Label::TextRect() const {
    RECT pad = ScaledRect(textPadding_);
    return RECT{pos_.left + pad.left, pos_.top + pad.top, pos_.right - pad.right, pos_.bottom - pad.bottom};
}

// Only the width follows the text; the height stays as Control::Measure gave it. Text 60 wide with
// scaled paddings of 8 on both sides gives 76. CurrentFont is virtual, so a hovered button is
// measured in its hot font.
SIZE Label::Measure(SIZE available) {
    SIZE size = Control::Measure(available);
    if (layout_.autoCalcWidth && host_) {
        SIZE text = host_->MeasureText(text_, CurrentFont());
        RECT pad = ScaledRect(textPadding_);
        size.cx = text.cx + pad.left + pad.right;
    }
    return size;
}

void Label::PaintText(Gdiplus::Graphics& g, std::uint32_t color) {
    if (text_.empty() || !host_) return;
    RECT r = TextRect();
    if (r.right <= r.left || r.bottom <= r.top) return;
    // One line, placed by our own measurement and drawn at a point: GDI+ implementations
    // differ in how they wrap, pad and drop text that does not fit a layout rectangle, and
    // the underline is drawn here for the same reason (some do not draw it at all).
    Gdiplus::Font* font = host_->Fonts().Get(CurrentFont(), host_->ScalePercent());
    // A copy of the typographic format, so the added flags do not touch GDI+'s shared object. It
    // leaves out the side margins of the default format, and measuring and drawing both use it so
    // that their widths agree.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsNoWrap | Gdiplus::StringFormatFlagsNoClip);
    host_->PrepareText(g);
    Gdiplus::RectF box;
    g.MeasureString(text_.c_str(), static_cast<INT>(text_.size()), font, Gdiplus::PointF(0, 0), &format, &box);
    auto width = static_cast<Gdiplus::REAL>(r.right - r.left), height = static_cast<Gdiplus::REAL>(r.bottom - r.top);
    Gdiplus::REAL x = static_cast<Gdiplus::REAL>(r.left), y = static_cast<Gdiplus::REAL>(r.top);
    // In a width of 100, text 60 wide moves right by 20 when centred and by 40 when right-aligned.
    // Text 130 wide gets -15 when centred, so the clip below cuts both ends equally.
    if ((align_ & 3u) == kAlignCenter) x += (width - box.Width) / 2;
    else if ((align_ & 3u) == kAlignRight) x += width - box.Width;
    if (align_ & kAlignVCenter) y += (height - box.Height) / 2;
    else if (align_ & kAlignBottom) y += height - box.Height;
    // Centring can give half pixels; an x of 31.5 becomes 32, so the text starts on a whole pixel.
    x = std::round(x);
    y = std::round(y);

    // The intersection keeps text inside both its own rectangle and the clip already set. The old
    // clip must be put back at the end, or whatever is painted next would be cut to this label.
    Gdiplus::Region old;
    g.GetClip(&old);
    g.SetClip(Gdiplus::Rect(r.left, r.top, r.right - r.left, r.bottom - r.top), Gdiplus::CombineModeIntersect);
    Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
    g.DrawString(text_.c_str(), static_cast<INT>(text_.size()), font, Gdiplus::PointF(x, y), &format, &brush);
    if (host_->Fonts().Spec(CurrentFont()).underline) {
        Gdiplus::FontFamily family;
        font->GetFamily(&family);
        int style = font->GetStyle();
        // Ascent and em height are in font design units, so their ratio turns the font size into
        // the distance from the top of the text to its baseline.
        Gdiplus::REAL ascent = font->GetSize() * family.GetCellAscent(style) / family.GetEmHeight(style);
        // A fourteenth of the font size, but at least 1: size 16 gives 1 and size 28 gives 2. The
        // line's top lies one thickness below the baseline.
        Gdiplus::REAL thickness = std::max<Gdiplus::REAL>(1, std::round(font->GetSize() / 14));
        g.FillRectangle(&brush, Gdiplus::RectF(x, std::round(y + ascent + thickness), box.Width, thickness));
    }
    g.SetClip(&old);
}

void Label::Paint(Gdiplus::Graphics& g) {
    Control::Paint(g);
    std::uint32_t color = (!enabled_ && disabledTextColor_) ? disabledTextColor_ : textColor_;
    if (const ContrastTheme* contrast = HighContrast()) color = enabled_ ? contrast->windowText : contrast->grayText;
    PaintText(g, color);
}

void Label::Describe(AccessibleData& data) const {
    Control::Describe(data);
    if (!alert_) data.role = bkImage_.empty() || !text_.empty() ? ROLE_SYSTEM_STATICTEXT : ROLE_SYSTEM_GRAPHIC;
}

bool Button::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Button") || Label::IsClass(className);
}

bool Button::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Button>;
    static const Row table[] = {
        {L"hottextcolor", [](Button& c, std::wstring_view v) { return SetColor(c.hotTextColor_, v); }},
        {L"pushedtextcolor", [](Button& c, std::wstring_view v) { return SetColor(c.pushedTextColor_, v); }},
        {L"hotfont", [](Button& c, std::wstring_view v) { return SetFontId(c.hotFont_, v); }},
    };
    bool known = false;
    bool ok = images_.SetAttribute(name, value, &known);
    if (!known) ok = ApplyAttribute(table, *this, name, value, &known);
    if (known) { Invalidate(); return ok; }
    return Label::SetAttribute(name, value);
}

// Font id 0 is a valid hot font; only negative ids mean there is none.
int Button::CurrentFont() const { return hot_ && hotFont_ >= 0 ? hotFont_ : font_; }

const ImageSpec* Button::StateImage() const { return &images_.For(State(), StateImages::Order::kButton); }

// In high contrast: a box in the button colours (the highlight while hot or pressed) with its
// text, or its icon when it has no text; a button with no pictures at all is a link.
void Button::PaintInContrast(Gdiplus::Graphics& g, const ContrastTheme& t) {
    const bool lit = enabled_ && (hot_ || pushed_);
    if (images_.normal.empty() && images_.hot.empty() && bkImage_.empty()) {
        PaintText(g, !enabled_ ? t.grayText : lit ? t.highlight : t.hotLight);
        return;
    }
    DrawFramedBox(g, pos_, std::max(1, Scale(1)), lit ? t.highlight : t.buttonFace, enabled_ ? t.buttonText : t.grayText);
    if (text_.empty()) {
        PaintImage(g, !bkImage_.empty() ? bkImage_ : *StateImage());
        return;
    }
    PaintText(g, !enabled_ ? t.grayText : lit ? t.highlightText : t.buttonText);
}

void Button::Paint(Gdiplus::Graphics& g) {
    if (const ContrastTheme* contrast = HighContrast()) {
        PaintInContrast(g, *contrast);
        return;
    }
    PaintBkColor(g);
    PaintImage(g, bkImage_);
    PaintImage(g, *StateImage());
    std::uint32_t color = textColor_;
    if (!enabled_ && disabledTextColor_) color = disabledTextColor_;
    else if (pushed_ && hot_ && pushedTextColor_) color = pushedTextColor_;
    else if (hot_ && hotTextColor_) color = hotTextColor_;
    PaintText(g, color);
    PaintBorder(g);
}

bool Button::OnEvent(const ControlEvent& e) {
    if (!enabled_) return false;
    switch (e.kind) {
        // A hot font may change the measured width, so an auto-width button needs a new layout as
        // well as a repaint.
        case ControlEvent::kMouseEnter: hot_ = true; if (hotFont_ >= 0 && layout_.autoCalcWidth) NeedLayout(); Invalidate(); return true;
        case ControlEvent::kMouseLeave: hot_ = false; if (hotFont_ >= 0 && layout_.autoCalcWidth) NeedLayout(); Invalidate(); return true;
        // The second press of a fast pair arrives as a double click; treating it as a press lets
        // its release activate the button too.
        case ControlEvent::kMouseDown: case ControlEvent::kDoubleClick: pushed_ = true; Invalidate(); return true;
        case ControlEvent::kMouseMove: {
            bool inside = PtInRect(&pos_, e.point) != FALSE;
            // Repaints only when the pointer crosses the edge, not on each move.
            if (inside != hot_) { hot_ = inside; Invalidate(); }
            return true;
        }
        case ControlEvent::kMouseUp: {
            // The press is cleared before Activate, so click handlers find the button already
            // released. A release counts only if the press began here and the pointer is still
            // inside.
            bool wasPushed = pushed_;
            pushed_ = false;
            Invalidate();
            if (wasPushed && PtInRect(&pos_, e.point)) Activate();
            return true;
        }
        case ControlEvent::kKeyDown:
            if (e.key == VK_SPACE || e.key == VK_RETURN) { Activate(); return true; }
            return false;
        default: return false;
    }
}

// Mouse, keyboard and accessibility presses all end here, so an override such as Option's changes
// them together.
void Button::Activate() { Notify(L"click"); }

bool Button::DoDefaultAction() {
    // This call does not pass through OnEvent, so it makes its own check that the button is
    // enabled and shown.
    if (!enabled_ || !IsShown()) return false;
    Activate();
    return true;
}

void Button::Describe(AccessibleData& data) const {
    Label::Describe(data);
    // Set after the base call, which has just written a label's role.
    data.role = ROLE_SYSTEM_PUSHBUTTON;
    if (pushed_) data.states |= STATE_SYSTEM_PRESSED;
    if (hot_) data.states |= STATE_SYSTEM_HOTTRACKED;
    data.defaultAction = L"Press";
}

}  // namespace toolkit
