// The control base: common attributes, layout data, painting of background, image and
// border, state, focus and timers through the host.
#include "toolkit/control.h"

#include <oleacc.h>

#include "toolkit/attribute_table.h"
#include "toolkit/containers.h"
#include "toolkit/control_host.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/image_cache.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {

// Implements the behaviour a control has before any subclass adds to it. Skin attributes go
// through one table into plain members, at 100 % scale, and are scaled only when the control is
// measured or painted. Everything that reaches outside the control (repaint, layout, focus,
// timers, notifications, accessibility events) goes through host_, which stays null until
// AttachHost runs. Attributes can therefore be set on a detached control without side effects
// outside it. Once it is attached, setters change the member first and then tell the host, so the
// host sees the new state when it calls back.
Control::Control() = default;

// The derived parts are already gone when this runs, so the host may use the pointer to look up
// and clear its own references, but must not expect overrides to be reached through it.
Control::~Control() {
    if (host_) host_->ControlRemoved(this);
}

bool Control::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Control");
}

namespace {

// Like the setters below, this parses first and writes the target only on success, so a refused
// value leaves the earlier one in place. Negative edges are accepted here, which pos relies on.
bool SetRectValue(RECT& target, std::wstring_view value) {
    auto r = ParseRect(value);
    if (!r) return false;
    target = *r;
    return true;
}

bool SetColorValue(std::uint32_t& target, std::wstring_view value) {
    auto c = ParseColor(value);
    if (!c) return false;
    target = *c;
    return true;
}

bool SetBoolValue(bool& target, std::wstring_view value) {
    auto b = ParseBool(value);
    if (!b) return false;
    target = *b;
    return true;
}

// Sizes may not be negative; a negative value is refused rather than turned around.
bool SetSizeValue(int& target, std::wstring_view value) {
    auto v = ParseInt(value);
    if (!v || *v < 0) return false;
    target = *v;
    return true;
}

// One negative side refuses the whole rectangle; no side is clamped or applied alone.
bool SetPaddingValue(RECT& target, std::wstring_view value) {
    auto r = ParseRect(value);
    if (!r || r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0) return false;
    target = *r;
    return true;
}

}  // namespace

bool Control::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Control>;
    static const Row table[] = {
        {L"name", [](Control& c, std::wstring_view v) { c.name_ = std::wstring(v); return true; }},
        {L"text", [](Control& c, std::wstring_view v) { c.SetText(std::wstring(v)); return true; }},
        {L"tooltip", [](Control& c, std::wstring_view v) { c.toolTip_ = std::wstring(v); return true; }},
        {L"accname", [](Control& c, std::wstring_view v) { c.accName_ = std::wstring(v); return true; }},
        {L"accalert", [](Control& c, std::wstring_view v) { return SetBoolValue(c.alert_, v); }},
        {L"userdata", [](Control& c, std::wstring_view v) { c.userData_ = std::wstring(v); return true; }},
        {L"tag", [](Control& c, std::wstring_view v) {
             auto t = ParseInt(v);
             if (t) c.tag_ = *t;
             return t.has_value();
         }},
        {L"visible", [](Control& c, std::wstring_view v) { return SetBoolValue(c.visible_, v); }},
        {L"enabled", [](Control& c, std::wstring_view v) { return SetBoolValue(c.enabled_, v); }},
        {L"TabSuppot", [](Control& c, std::wstring_view v) { return SetBoolValue(c.tabStop_, v); }},
        {L"width", [](Control& c, std::wstring_view v) { return SetSizeValue(c.layout_.fixedWidth, v); }},
        {L"height", [](Control& c, std::wstring_view v) { return SetSizeValue(c.layout_.fixedHeight, v); }},
        {L"padding", [](Control& c, std::wstring_view v) { return SetPaddingValue(c.layout_.padding, v); }},
        {L"float", [](Control& c, std::wstring_view v) { return SetBoolValue(c.layout_.floating, v); }},
        {L"pos", [](Control& c, std::wstring_view v) {
             if (!SetRectValue(c.layout_.floatPos, v)) return false;
             const RECT& p = c.layout_.floatPos;
             if (c.layout_.fixedWidth == 0 && p.right > p.left) c.layout_.fixedWidth = p.right - p.left;
             if (c.layout_.fixedHeight == 0 && p.bottom > p.top) c.layout_.fixedHeight = p.bottom - p.top;
             return true;
         }},
        {L"floatalign", [](Control& c, std::wstring_view v) {
             LayoutSpec& l = c.layout_;
             l.floatRight = v.find(L"right") != std::wstring_view::npos;
             l.floatBottom = v.find(L"bottom") != std::wstring_view::npos;
             l.floatVCenter = v.find(L"vcenter") != std::wstring_view::npos;
             l.floatHCenter = v.find(L"hcenter") != std::wstring_view::npos ||
                              (v.find(L"center") != std::wstring_view::npos && !l.floatVCenter);
             return true;
         }},
        {L"horzpaddingcenter", [](Control& c, std::wstring_view v) { return SetBoolValue(c.layout_.horzCenter, v); }},
        {L"vertpaddingcenter", [](Control& c, std::wstring_view v) { return SetBoolValue(c.layout_.vertCenter, v); }},
        {L"autocalcwidth", [](Control& c, std::wstring_view v) { return SetBoolValue(c.layout_.autoCalcWidth, v); }},
        {L"autocalcheight", [](Control& c, std::wstring_view v) { return SetBoolValue(c.layout_.autoCalcHeight, v); }},
        {L"bkcolor", [](Control& c, std::wstring_view v) { return SetColorValue(c.bkColor_, v); }},
        {L"bordercolor", [](Control& c, std::wstring_view v) { return SetColorValue(c.borderColor_, v); }},
        {L"bordersize", [](Control& c, std::wstring_view v) {
             if (auto one = ParseInt(v); one && *one >= 0) { c.borderSize_ = RECT{*one, *one, *one, *one}; return true; }
             return SetPaddingValue(c.borderSize_, v);
         }},
        {L"borderround", [](Control& c, std::wstring_view v) {
             auto s = ParseSize(v);
             if (!s || s->cx < 0 || s->cy < 0) return false;
             c.borderRound_ = *s;
             return true;
         }},
        {L"bkimage", [](Control& c, std::wstring_view v) { c.SetBkImage(std::wstring(v)); return !c.bkImageText_.empty() || v.empty(); }},
    };
    bool known = false;
    bool ok = ApplyAttribute(table, *this, name, value, &known);
    if (known) NeedLayout();
    return ok;
}

// Walks up to the root on each call instead of caching, so hiding an ancestor needs no update in
// its descendants.
bool Control::IsShown() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void Control::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (!visible && host_ && host_->Focused() && (host_->Focused() == this)) host_->SetFocus(nullptr);
    NeedLayout();
    Invalidate();
    if (!host_) return;
    host_->AccessibleEvent(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, this);
    if (visible) host_->AnnounceAlerts(this);
}

void Control::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // State() reports only the disabled bit while disabled, so leftover flags would go unnoticed
    // until the control is enabled again and then show it as hovered or pressed.
    if (!enabled) { hot_ = pushed_ = false; }
    Invalidate();
    if (host_) host_->AccessibleEvent(EVENT_OBJECT_STATECHANGE, this);
}

void Control::SetText(std::wstring text) {
    if (text_ == text) return;
    text_ = std::move(text);
    if (layout_.autoCalcWidth) NeedLayout();
    Invalidate();
    if (!host_) return;
    host_->AccessibleEvent(EVENT_OBJECT_NAMECHANGE, this);
    if (alert_ && IsShown()) host_->AccessibleEvent(EVENT_SYSTEM_ALERT, this);
}

void Control::SetBkImage(std::wstring imageValue) {
    ImageSpec spec;
    if (!ParseImageSpec(imageValue, spec)) {
        // The empty text also serves as the failure signal: the "bkimage" attribute reads it back
        // to decide whether the value was accepted.
        bkImageText_.clear();
        bkImage_ = ImageSpec{};
    } else {
        bkImageText_ = std::move(imageValue);
        bkImage_ = std::move(spec);
    }
    Invalidate();
}

bool Control::IsFocused() const { return host_ && host_->Focused() == this; }

void Control::SetFocus() {
    if (host_) host_->SetFocus(this);
}

// Returns false while there is no host or no window sink, so a control cannot start a timer before
// it is attached.
bool Control::SetTimer(UINT id, UINT periodMs) {
    return host_ && host_->HostWindowSink() && host_->HostWindowSink()->OnSetTimer(this, id, periodMs);
}

void Control::KillTimer(UINT id) {
    if (host_ && host_->HostWindowSink()) host_->HostWindowSink()->OnKillTimer(this, id);
}

// Ignores the available size. A fixed width of 80 at 150 % is reported as 120, and an unset one
// stays 0, which leaves the choice to the parent.
SIZE Control::Measure(SIZE) {
    return SIZE{Scale(layout_.fixedWidth), Scale(layout_.fixedHeight)};
}

void Control::Arrange(const RECT& rc) { pos_ = rc; }

void Control::Paint(Gdiplus::Graphics& g) {
    PaintBkColor(g);
    if (!HighContrast() || !PictureIsDecoration()) PaintImage(g, bkImage_);
    PaintBorder(g);
}

const ContrastTheme* Control::HighContrast() const {
    return host_ && host_->Contrast().on ? &host_->Contrast() : nullptr;
}

bool Control::PictureIsDecoration() const {
    return !text_.empty() || dynamic_cast<const Container*>(this) != nullptr;
}

bool Control::OnEvent(const ControlEvent&) { return false; }

// PtInRect leaves out the right and bottom edges, so two adjoining controls never both claim a
// pixel. Disabled controls are still hit, which lets the host find their tooltips.
Control* Control::HitTest(POINT pt) {
    return visible_ && PtInRect(&pos_, pt) ? this : nullptr;
}

void Control::Describe(AccessibleData& data) const {
    data.role = alert_ ? ROLE_SYSTEM_ALERT : ROLE_SYSTEM_GRAPHIC;
    data.name = !accName_.empty() ? accName_ : !text_.empty() ? text_ : toolTip_;
    if (!IsShown()) data.states |= STATE_SYSTEM_INVISIBLE;
    if (!enabled_) data.states |= STATE_SYSTEM_UNAVAILABLE;
    if (CanFocus()) data.states |= STATE_SYSTEM_FOCUSABLE;
    if (IsFocused()) data.states |= STATE_SYSTEM_FOCUSED;
    data.bounds = pos_;
}

bool Control::IsPresentational() const {
    AccessibleData data;
    Describe(data);
    bool plain = data.role == ROLE_SYSTEM_GROUPING || data.role == ROLE_SYSTEM_GRAPHIC ||
                 data.role == ROLE_SYSTEM_STATICTEXT;
    return plain && data.name.empty() && !(data.states & STATE_SYSTEM_FOCUSABLE);
}

unsigned Control::State() const {
    unsigned s = 0;
    // Disabled excludes the other states. Hot and focused together give 1 | 4 = 5, but a disabled
    // control returns 8 alone.
    if (!enabled_) return kStateDisabled;
    if (hot_) s |= kStateHot;
    if (pushed_) s |= kStatePushed;
    if (IsFocused()) s |= kStateFocused;
    return s;
}

void Control::Invalidate() {
    if (host_) host_->Invalidate(pos_);
}

void Control::NeedLayout() {
    // Only requests the work. The area repainted is the old rectangle, as the new one is not known
    // until the tree is arranged.
    if (host_) { host_->NeedLayout(); host_->Invalidate(pos_); }
}

void Control::AttachHost(ControlHost* host) {
    host_ = host;
    if (host_) host_->RegisterAccessibleId(this);
}

// Without a host the scale is taken as 100 %, so values come back unscaled.
int Control::Scale(int value) const { return ScaleValue(value, host_ ? host_->ScalePercent() : 100); }

RECT Control::ScaledRect(const RECT& r) const { return ScaleRect(r, host_ ? host_->ScalePercent() : 100); }

void Control::PaintBkColor(Gdiplus::Graphics& g) {
    if ((bkColor_ >> 24) == 0 || HighContrast()) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(bkColor_)};
    if (borderRound_.cx > 0 && borderRound_.cy > 0) {
        Gdiplus::GraphicsPath path;
        AddRoundRect(path, pos_, Scale(borderRound_.cx), Scale(borderRound_.cy));
        g.FillPath(&brush, &path);
    } else {
        g.FillRectangle(&brush, Gdiplus::Rect(pos_.left, pos_.top, pos_.right - pos_.left, pos_.bottom - pos_.top));
    }
}

void Control::PaintImage(Gdiplus::Graphics& g, const ImageSpec& image) {
    // The image cache, the scale and the frame pixels all belong to the host, so a detached
    // control cannot draw images.
    if (image.empty() || !host_) return;
    DrawSkinImage(g, host_->Images(), image, pos_, host_->ScalePercent(), host_->Frame());
}

void Control::PaintBorder(Gdiplus::Graphics& g) {
    if ((borderColor_ >> 24) == 0) return;
    RECT w = ScaledRect(borderSize_);
    if (w.left <= 0 && w.top <= 0 && w.right <= 0 && w.bottom <= 0) return;
    const ContrastTheme* contrast = HighContrast();
    DrawBorder(g, pos_, w, Scale(borderRound_.cx), Scale(borderRound_.cy), contrast ? contrast->windowText : borderColor_);
}

void Control::Notify(const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    if (host_) host_->Notify(Notification{type, this, wParam, lParam});
}

}  // namespace toolkit
