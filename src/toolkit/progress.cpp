// The progress bar.
#include "toolkit/progress.h"

#include <oleacc.h>

#include "toolkit/attribute_table.h"
#include "toolkit/control_host.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {

// Draws a bar whose fill image is clipped to the share of the range that value_ covers, and
// reports that share to accessibility clients as a percentage. The numeric skin attributes go
// through the same setters as program code, so both meet the same range checks. Those setters keep
// min_ below max_ and value_ between them, and Paint relies on this when it divides by the span.
bool Progress::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Progress") || Control::IsClass(className);
}

bool Progress::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Progress>;
    static const Row table[] = {
        {L"foreimage", [](Progress& c, std::wstring_view v) { return ParseImageSpec(v, c.foreImage_); }},
        {L"min", [](Progress& c, std::wstring_view v) { auto n = ParseInt(v); if (n) c.SetMinValue(*n); return n.has_value(); }},
        {L"max", [](Progress& c, std::wstring_view v) { auto n = ParseInt(v); if (n) c.SetMaxValue(*n); return n.has_value(); }},
        {L"value", [](Progress& c, std::wstring_view v) { auto n = ParseInt(v); if (n) c.SetValue(*n); return n.has_value(); }},
        {L"hor", [](Progress& c, std::wstring_view v) { auto b = ParseBool(v); if (b) c.horizontal_ = *b; return b.has_value(); }},
    };
    bool known = false;
    // A name reported as known ends here even when its value does not parse; other names go on to
    // Control.
    bool ok = ApplyAttribute(table, *this, name, value, &known);
    if (known) { Invalidate(); return ok; }
    return Control::SetAttribute(name, value);
}

void Progress::SetValue(int value) {
    if (value < min_ || value > max_ || value == value_) return;
    value_ = value;
    Invalidate();
    if (host_) host_->AccessibleEvent(EVENT_OBJECT_VALUECHANGE, this);
}

void Progress::SetMaxValue(int max) {
    if (max <= min_) return;  // an empty range would divide by zero when drawn
    max_ = max;
    if (value_ > max_) value_ = max_;
    Invalidate();
}

void Progress::SetMinValue(int min) {
    // Checked against the current maximum, so moving the range from 0..100 to 200..300 needs the
    // maximum set first.
    if (min >= max_) return;
    min_ = min;
    if (value_ < min_) value_ = min_;
    Invalidate();
}

void Progress::Paint(Gdiplus::Graphics& g) {
    const ContrastTheme* contrast = HighContrast();
    if (contrast) DrawFramedBox(g, pos_, std::max(1, Scale(1)), contrast->window, contrast->windowText);
    else Control::Paint(g);
    if (!host_ || value_ <= min_ || (foreImage_.empty() && !contrast)) return;
    long long span = static_cast<long long>(max_) - min_;
    long long done = static_cast<long long>(value_) - min_;
    RECT filled = pos_;
    if (horizontal_) filled.right = pos_.left + static_cast<LONG>((pos_.right - pos_.left) * done / span);
    else filled.top = pos_.bottom - static_cast<LONG>((pos_.bottom - pos_.top) * done / span);
    if (contrast) {
        Gdiplus::SolidBrush done_{Gdiplus::Color(contrast->highlight)};
        g.FillRectangle(&done_, Gdiplus::Rect(filled.left, filled.top, filled.right - filled.left, filled.bottom - filled.top));
        return;
    }
    // The fill image spans the whole bar and is revealed up to the value.
    Gdiplus::Region old;
    g.GetClip(&old);
    g.SetClip(Gdiplus::Rect(filled.left, filled.top, filled.right - filled.left, filled.bottom - filled.top),
              Gdiplus::CombineModeIntersect);
    DrawSkinImage(g, host_->Images(), foreImage_, pos_, host_->ScalePercent(), host_->Frame());
    g.SetClip(&old);
}

void Progress::Describe(AccessibleData& data) const {
    Control::Describe(data);
    data.role = ROLE_SYSTEM_PROGRESSBAR;
    long long span = static_cast<long long>(max_) - min_;
    // Integer division drops the fraction: value 1 in a range of 0 to 3 reads 33%.
    data.value = std::to_wstring(span > 0 ? (static_cast<long long>(value_) - min_) * 100 / span : 0) + L"%";
}

}  // namespace toolkit
