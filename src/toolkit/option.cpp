// Options: toggled by a press, or radio-like within a group.
#include "toolkit/option.h"

#include <oleacc.h>

#include "toolkit/attribute_table.h"
#include "toolkit/control_host.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {

bool Option::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Option") || Button::IsClass(className);
}

bool Option::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Option>;
    static const Row table[] = {
        {L"selected", [](Option& c, std::wstring_view v) {
             auto b = ParseBool(v);
             if (b) c.selected_ = *b;  // the initial state: no notification
             return b.has_value();
         }},
        {L"selectedimage", [](Option& c, std::wstring_view v) { return ParseImageSpec(v, c.selectedImage_); }},
        {L"selectedhotimage", [](Option& c, std::wstring_view v) { return ParseImageSpec(v, c.selectedHotImage_); }},
        {L"selectedpushedimage", [](Option& c, std::wstring_view v) { return ParseImageSpec(v, c.selectedPushedImage_); }},
        {L"group", [](Option& c, std::wstring_view v) { c.group_ = std::wstring(v); return true; }},
    };
    bool known = false;
    bool ok = ApplyAttribute(table, *this, name, value, &known);
    // A name from this table ends here even if its value was refused; others pass on to Button,
    // then Label, then Control.
    if (known) { Invalidate(); return ok; }
    return Button::SetAttribute(name, value);
}

void Option::Selected(bool selected, bool notify) {
    // Setting the state it already has does nothing, so no event or notification is sent without a
    // change.
    if (selected_ == selected) return;
    selected_ = selected;
    if (selected_ && !group_.empty() && host_) {
        // selected_ is already set, so handlers called for the options being cleared see the new
        // choice. The nested calls pass false and so never enter this loop. The other options'
        // "selectchanged" goes out before this one's.
        for (Control* c : host_->FindControlsOfClass(L"Option")) {
            auto* other = static_cast<Option*>(c);
            if (other != this && other->group_ == group_) other->Selected(false, notify);
        }
    }
    Invalidate();
    if (host_) host_->AccessibleEvent(EVENT_OBJECT_STATECHANGE, this);
    if (notify) Notify(L"selectchanged");
}

void Option::Activate() {
    Button::Activate();
    // "click" is sent first, while the old state still holds. An ungrouped option toggles; a
    // grouped one can only be switched on by a press, and pressing it again changes nothing.
    Selected(group_.empty() ? !selected_ : true, true);
}

// In high contrast: a check box drawn in the window colours where the skin's pictures of one
// would be (at the left, centred), ticked when selected, and the text.
void Option::PaintInContrast(Gdiplus::Graphics& g, const ContrastTheme& t) {
    const int side = Scale(14), line = std::max(1, Scale(1));
    const int top = pos_.top + (pos_.bottom - pos_.top - side) / 2;
    const RECT box{pos_.left, top, pos_.left + side, top + side};
    const std::uint32_t ink = !enabled_ ? t.grayText : (hot_ || pushed_) ? t.highlight : t.windowText;
    DrawFramedBox(g, box, (hot_ || pushed_) && enabled_ ? 2 * line : line, t.window, ink);
    if (selected_) {
        Gdiplus::Pen pen(Gdiplus::Color(enabled_ ? t.windowText : t.grayText), static_cast<Gdiplus::REAL>(2 * line));
        const Gdiplus::Point tick[] = {{box.left + Scale(3), box.top + Scale(7)},
                                       {box.left + Scale(6), box.top + Scale(10)},
                                       {box.left + Scale(11), box.top + Scale(4)}};
        g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        g.DrawLines(&pen, tick, 3);
        g.SetSmoothingMode(Gdiplus::SmoothingModeDefault);
    }
    PaintText(g, enabled_ ? t.windowText : t.grayText);
}

void Option::Paint(Gdiplus::Graphics& g) {
    if (const ContrastTheme* contrast = HighContrast()) {
        PaintInContrast(g, *contrast);
        return;
    }
    if (!selected_) {
        Button::Paint(g);
        return;
    }
    PaintBkColor(g);
    PaintImage(g, bkImage_);
    const ImageSpec* image = &selectedImage_;
    if (pushed_ && hot_ && !selectedPushedImage_.empty()) image = &selectedPushedImage_;
    else if (hot_ && !selectedHotImage_.empty()) image = &selectedHotImage_;
    if (image->empty()) image = StateImage();
    PaintImage(g, *image);
    PaintText(g, textColor_);
    PaintBorder(g);
}

void Option::Describe(AccessibleData& data) const {
    Button::Describe(data);
    // Replaces the push-button role set by the base call; having a group is what makes it a radio
    // button.
    data.role = group_.empty() ? ROLE_SYSTEM_CHECKBUTTON : ROLE_SYSTEM_RADIOBUTTON;
    if (selected_) data.states |= STATE_SYSTEM_CHECKED;
    data.defaultAction = selected_ ? L"Uncheck" : L"Check";
}

}  // namespace toolkit
