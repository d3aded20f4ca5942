// The control host: builds the tree, scales, lays out, paints and routes input.
#include "toolkit/control_host.h"

#include <oleacc.h>

#include <algorithm>
#include <cmath>

#include "platform/debug_output.h"
#include "toolkit/attribute_table.h"
#include "toolkit/control_factory.h"
#include "toolkit/font_table.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/image_cache.h"
#include "toolkit/paint_helpers.h"

namespace toolkit {
namespace {

// The window element's attributes that the host uses.
WindowSpec ReadWindowSpec(const SkinNode& window) {
    WindowSpec spec;
    // The view points into the model's own string and is used only during this call; the parsed
    // values are what is kept.
    auto get = [&](const wchar_t* name) -> std::wstring_view {
        const std::wstring* v = window.Find(name);
        return v ? std::wstring_view(*v) : std::wstring_view();
    };
    // Both dimensions must be positive, while the minimum size below may be 0. A value that fails
    // its test leaves the default of the spec in place.
    if (auto s = ParseSize(get(L"size")); s && s->cx > 0 && s->cy > 0) spec.size = *s;
    if (auto s = ParseSize(get(L"mininfo")); s && s->cx >= 0 && s->cy >= 0) spec.minSize = *s;
    if (auto r = ParseRect(get(L"caption"))) spec.caption = *r;
    if (auto r = ParseRect(get(L"sizebox"))) spec.sizeBox = *r;
    spec.layered = ParseBool(get(L"bktrans")).value_or(false);
    spec.shadow = ParseBool(get(L"showshadow")).value_or(false);
    // 0 to 5 is the range of the GDI+ TextRenderingHint enumeration. PrepareText casts the number
    // without checking it again.
    if (auto h = ParseInt(get(L"textrenderinghint")); h && *h >= 0 && *h <= 5) spec.textRenderingHint = *h;
    if (auto c = ParseColor(get(L"tooltipbkcolor")); c && *c) spec.toolTipBkColor = *c;
    if (auto c = ParseColor(get(L"tooltiptextcolor")); c && *c) spec.toolTipTextColor = *c;
    if (spec.size.cx <= 0 || spec.size.cy <= 0) spec.size = SIZE{400, 300};
    return spec;
}

// A control that takes pointer input: itself or the nearest ancestor that does.
Control* Interactive(Control* c) {
    // A disabled control is passed over and the search goes on upwards, so a click on it can reach
    // an enabled, focusable ancestor. A null argument simply gives null.
    for (; c; c = c->Parent())
        if (c->CanFocus() && c->IsEnabled()) return c;
    return nullptr;
}

}  // namespace

ControlHost::ControlHost(const SkinModel& model, std::shared_ptr<const SkinPackage> package)
    : root_(std::make_unique<Container>()),
      fonts_(std::make_unique<FontTable>(model.fonts)),
      images_(std::make_unique<ImageCache>(std::move(package))),
      window_(ReadWindowSpec(model.window)) {
    byAccessibleId_.push_back(nullptr);  // id 0 is the window itself
    // The one-pixel bitmap exists only to give GDI+ a surface to measure text on without a window.
    // The Graphics refers to it, so it has to be created first.
    measureSurface_ = std::make_unique<Gdiplus::Bitmap>(1, 1, PixelFormat32bppPARGB);
    measure_ = std::make_unique<Gdiplus::Graphics>(measureSurface_.get());
    BuildChildren(model.window, *root_);
    // The cast is needed because AttachHost is protected in Container, while Control names the
    // host as a friend. The call is virtual, so the container's override still runs. It comes
    // after the tree is built, so setting the skin's attributes sent no requests to the host.
    static_cast<Control*>(root_.get())->AttachHost(this);
}

ControlHost::~ControlHost() {
    // Controls tell the host they are going while it still exists.
    root_.reset();
}

Control* ControlHost::FindControl(std::wstring_view name) const { return root_->FindControl(name); }

std::vector<Control*> ControlHost::FindControlsOfClass(std::wstring_view className) const {
    return root_->FindControlsOfClass(className);
}

std::unique_ptr<Control> ControlHost::CreateControl(std::wstring_view className) {
    return CreateControlOfClass(className);
}

void ControlHost::SetDpi(int dpi) {
    if (dpi <= 0) return;
    // 96 DPI is 100 %, so 144 gives 150. Results are held between 50 and 400: 480 DPI would be 500
    // and becomes 400.
    int scale = MulDiv(dpi, 100, 96);
    if (scale < 50) scale = 50;
    if (scale > 400) scale = 400;
    if (scale == scale_) return;
    scale_ = scale;
    layoutValid_ = false;
    Invalidate(RECT{0, 0, client_.cx, client_.cy});
}

SIZE ControlHost::ScaledWindowSize() const {
    return SIZE{ScaleValue(window_.size.cx, scale_), ScaleValue(window_.size.cy, scale_)};
}

void ControlHost::Layout(SIZE client) {
    client_ = client;
    root_->Arrange(RECT{0, 0, client.cx, client.cy});
    // Set after arranging, so an invalidation raised by the arrangement itself does not cause a
    // second pass.
    layoutValid_ = true;
}

// Input and painting call this first, so they work on current rectangles. Before a client size is
// known, the skin's window size at the current scale stands in.
void ControlHost::EnsureLayout() {
    if (!layoutValid_) Layout(client_.cx > 0 ? client_ : ScaledWindowSize());
}

void ControlHost::PrepareText(Gdiplus::Graphics& g) const {
    g.SetTextRenderingHint(static_cast<Gdiplus::TextRenderingHint>(window_.textRenderingHint));
}

SIZE ControlHost::MeasureText(const std::wstring& text, int fontId) {
    if (text.empty()) return SIZE{0, 0};
    Gdiplus::Font* font = fonts_->Get(fontId, scale_);
    Gdiplus::RectF box;
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    // The same rendering hint as in painting, since it affects glyph widths.
    PrepareText(*measure_);
    measure_->MeasureString(text.c_str(), static_cast<INT>(text.size()), font, Gdiplus::PointF(0, 0), &format, &box);
    // Rounded up so that the text fits its box: 40.2 pixels become 41.
    return SIZE{static_cast<LONG>(std::ceil(box.Width)), static_cast<LONG>(std::ceil(box.Height))};
}

int ControlHost::TextAdvance(const std::wstring& text, std::size_t count, int fontId) {
    if (count == 0) return 0;
    Gdiplus::Font* font = fonts_->Get(fontId, scale_);
    // The typographic format leaves out the padding GDI+ otherwise adds around text, and counting
    // trailing spaces makes the advance grow after a typed space. The flags are changed on a copy,
    // not on the shared GDI+ object.
    Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericTypographic());
    format.SetFormatFlags(format.GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces |
                          Gdiplus::StringFormatFlagsNoWrap);
    PrepareText(*measure_);
    Gdiplus::RectF box;
    // A count beyond the end of the text measures the whole text.
    measure_->MeasureString(text.c_str(), static_cast<INT>(std::min(count, text.size())), font, Gdiplus::PointF(0, 0),
                            &format, &box);
    return static_cast<int>(std::lround(box.Width));
}

void ControlHost::Render(std::uint32_t* pixels, int width, int height, const RECT* clip) {
    EnsureLayout();
    // The pixels are ours: clearing them here is a memset, where GDI+ (Wine's at least)
    // fills the bitmap pixel by pixel, which cost more than all of the drawing at 200 %.
    // In high contrast the whole window is the system's window colour, opaque.
    RECT area{0, 0, width, height};
    if (clip) IntersectRect(&area, &area, clip);
    const std::uint32_t ground = contrast_.on ? contrast_.window : 0u;
    for (LONG y = area.top; y < area.bottom; ++y)
        std::fill_n(pixels + static_cast<std::size_t>(y) * width + area.left, area.right - area.left, ground);
    Gdiplus::Bitmap surface(width, height, width * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(pixels));
    Gdiplus::Graphics g(&surface);
    if (clip) g.SetClip(Gdiplus::Rect(clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top));
    frame_ = FramePixels{pixels, width, height};
    root_->Paint(g);
    if (focusMark_ && focus_ && focus_->IsShown() && focus_->CanFocus()) DrawFocusMark(g, focus_->Pos(), scale_, contrast_.on ? contrast_.windowText : kFocusMarkColour);
    g.Flush(Gdiplus::FlushIntentionSync);
    frame_ = FramePixels{};
}

void ControlHost::SetContrast(const ContrastTheme& theme) {
    if (theme == contrast_) return;
    contrast_ = theme;
    Invalidate(RECT{0, 0, client_.cx, client_.cy});
}

void ControlHost::MouseMove(POINT pt) {
    EnsureLayout();
    Control* target = Interactive(root_->HitTest(pt));
    if (pressed_) {  // while pressed, the pressed control follows the pointer alone
        pressed_->OnEvent(ControlEvent{ControlEvent::kMouseMove, pt});
        return;
    }
    if (target != hot_) {
        // The old control gets its leave before the new one gets its enter, so two controls are
        // not hovered at once.
        if (hot_) hot_->OnEvent(ControlEvent{ControlEvent::kMouseLeave, pt});
        hot_ = target;
        if (hot_) hot_->OnEvent(ControlEvent{ControlEvent::kMouseEnter, pt});
    }
    if (hot_) hot_->OnEvent(ControlEvent{ControlEvent::kMouseMove, pt});
}

void ControlHost::MouseLeave() {
    // Leaving the window during a press changes nothing; the pressed control keeps its state until
    // the button is released.
    if (hot_ && !pressed_) {
        hot_->OnEvent(ControlEvent{ControlEvent::kMouseLeave, POINT{-1, -1}});
        hot_ = nullptr;
    }
}

void ControlHost::MouseDown(POINT pt) {
    EnsureLayout();
    Control* target = Interactive(root_->HitTest(pt));
    focusMark_ = false;  // the mouse hides the keyboard focus mark, as in Windows
    // A press on an empty or inert area leaves the focus where it was.
    if (!target) return;
    // Focus moves before the press is delivered, so the previous control has handled losing it by
    // the time the new one sees the mouse button.
    if (target->CanFocus()) SetFocus(target);
    pressed_ = target;
    target->OnEvent(ControlEvent{ControlEvent::kMouseDown, pt});
}

void ControlHost::MouseUp(POINT pt) {
    Control* target = pressed_;
    // Cleared before the MouseMove below, which would otherwise still send everything to the
    // pressed control. That call brings the hover state up to date with where the pointer ended
    // up.
    pressed_ = nullptr;
    if (target) target->OnEvent(ControlEvent{ControlEvent::kMouseUp, pt});
    MouseMove(pt);
}

bool ControlHost::KeyDown(WPARAM key, bool shift, bool control) {
    // Tab is consumed here even when there is nowhere to move, so a focused control never sees it.
    // Ctrl+Tab is passed on like other keys.
    if (key == VK_TAB && !control) {
        focusMark_ = true;
        MoveFocus(shift);
        return true;
    }
    if (!focus_ || !focus_->IsShown() || !focus_->IsEnabled()) return false;
    if (key == VK_SPACE || key == VK_RETURN) {
        focusMark_ = true;
        // The mark may have been hidden by a mouse click, and the focus itself does not change, so
        // nothing else would repaint it.
        Invalidate(focus_->Pos());
    }
    ControlEvent e{ControlEvent::kKeyDown};
    e.key = key;
    e.shift = shift;
    e.control = control;
    return focus_->OnEvent(e);
}

bool ControlHost::Char(WPARAM ch) {
    if (!focus_ || !focus_->IsShown() || !focus_->IsEnabled()) return false;
    ControlEvent e{ControlEvent::kChar};
    e.key = ch;
    return focus_->OnEvent(e);
}

bool ControlHost::MoveFocus(bool backwards) {
    std::vector<Control*> stops;
    // The list comes in document order, which is therefore the tab order. It is rebuilt on each
    // call, so controls shown or enabled since are included.
    for (Control* c : root_->FindControlsOfClass(L"Control"))
        if (c->IsTabStop() && c->CanFocus() && c->IsEnabled() && c->IsShown()) stops.push_back(c);
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), focus_);
    std::size_t next;
    // With no focus, or focus on a control that is not a stop, Tab starts at the first stop and
    // Shift+Tab at the last.
    if (it == stops.end()) next = backwards ? stops.size() - 1 : 0;
    else {
        std::size_t i = static_cast<std::size_t>(it - stops.begin());
        // Adding the size before subtracting keeps the unsigned index from wrapping: with three
        // stops, going back from 0 gives (0 + 3 - 1) % 3 = 2.
        next = backwards ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    }
    SetFocus(stops[next]);
    return true;
}

void ControlHost::SetFocus(Control* control) {
    if (control && (!control->CanFocus() || !control->IsShown())) return;
    MoveFocusTo(control);
}

void ControlHost::FocusFirstIn(Control* view) {
    auto* box = dynamic_cast<Container*>(view);
    if (!box || !view->IsShown()) return;
    Control* meaningful = nullptr;
    for (Control* c : box->FindControlsOfClass(L"Control")) {
        if (c == view || !c->IsShown()) continue;
        if (c->IsTabStop() && c->CanFocus() && c->IsEnabled()) {
            MoveFocusTo(c);
            return;
        }
        if (!meaningful && !c->IsPresentational()) meaningful = c;
    }
    if (meaningful) MoveFocusTo(meaningful);
}

void ControlHost::AnnounceAlerts(Control* subtree) {
    auto* box = dynamic_cast<Container*>(subtree);
    std::vector<Control*> controls = box ? box->FindControlsOfClass(L"Control") : std::vector<Control*>{subtree};
    for (Control* c : controls)
        if (c->IsAlert() && c->IsShown()) AccessibleEvent(EVENT_SYSTEM_ALERT, c);
}

void ControlHost::MoveFocusTo(Control* control) {
    if (control == focus_) return;
    Control* old = focus_;
    focus_ = control;
    if (old) {
        old->OnEvent(ControlEvent{ControlEvent::kKillFocus});
        old->Invalidate();
        Notify(Notification{L"killfocus", old});
    }
    if (focus_) {
        focus_->OnEvent(ControlEvent{ControlEvent::kSetFocus});
        focus_->Invalidate();
        Notify(Notification{L"setfocus", focus_});
        AccessibleEvent(EVENT_OBJECT_FOCUS, focus_);
    }
    if (window_sink_) window_sink_->OnFocusChanged(focus_);
}

bool ControlHost::IsCaption(POINT pt) {
    EnsureLayout();
    RECT cap = ScaleRect(window_.caption, scale_);
    // The right value is a distance from the right edge, not a coordinate. At 100 %, a caption of
    // 0,0,10,32 in a client 400 wide covers x 0 to 390 and y 0 to 32.
    RECT area{cap.left, cap.top, client_.cx - cap.right, cap.bottom};
    if (window_.caption.bottom <= 0 || !PtInRect(&area, pt)) return false;
    // Buttons lying on the caption keep their clicks; the rest of it counts as caption.
    return Interactive(root_->HitTest(pt)) == nullptr;
}

Control* ControlHost::ToolTipAt(POINT pt) {
    // The nearest ancestor with a tip answers for children that have none.
    for (Control* c = root_->HitTest(pt); c; c = c->Parent())
        if (!c->ToolTip().empty()) return c;
    return nullptr;
}

void ControlHost::Notify(const Notification& n) {
    if (window_sink_) window_sink_->OnNotify(n);
}

void ControlHost::Invalidate(const RECT& rc) {
    if (window_sink_) window_sink_->OnInvalidate(rc);
}

void ControlHost::RegisterAccessibleId(Control* control) {
    if (control->accessibleId_ == 0) {
        // Ids only count up and are not given out again, so an id kept by an accessibility client
        // after its control is gone gives null, not some other control. A control attached again
        // keeps its id.
        control->accessibleId_ = ++lastAccessibleId_;
        byAccessibleId_.resize(static_cast<std::size_t>(lastAccessibleId_) + 1, nullptr);
    }
    byAccessibleId_[static_cast<std::size_t>(control->accessibleId_)] = control;
}

Control* ControlHost::ControlByAccessibleId(int id) const {
    if (id <= 0 || static_cast<std::size_t>(id) >= byAccessibleId_.size()) return nullptr;
    return byAccessibleId_[static_cast<std::size_t>(id)];
}

// Runs from the control's destructor, so the pointers are cleared directly and no focus or mouse
// event is sent to the dying control.
void ControlHost::ControlRemoved(Control* control) {
    if (control->accessibleId_ > 0 && static_cast<std::size_t>(control->accessibleId_) < byAccessibleId_.size())
        byAccessibleId_[static_cast<std::size_t>(control->accessibleId_)] = nullptr;
    if (focus_ == control) focus_ = nullptr;
    if (hot_ == control) hot_ = nullptr;
    if (pressed_ == control) pressed_ = nullptr;
    if (window_sink_) window_sink_->OnKillTimer(control, 0);
    layoutValid_ = false;
}

void ControlHost::AccessibleEvent(DWORD event, Control* control) {
    if (window_sink_) window_sink_->OnAccessibleEvent(event, control);
}

}  // namespace toolkit
