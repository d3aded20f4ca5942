// Containers and their layout rules. Sizes are measured at the host's scale; a child with
// no size in the stacking direction shares what the sized children leave.
#include "toolkit/containers.h"

#include <oleacc.h>

#include "toolkit/attribute_table.h"
#include "toolkit/control_host.h"
#include "toolkit/gdiplus_include.h"

namespace toolkit {

// Owns a tree of child controls and gives each its place. Arrange stores the rectangle, shrinks it
// by the inset, measures and places the children in the flow, and then places the floating ones
// over the same inner area. The vertical and horizontal layouts differ only in the axis they pass
// to the shared Stack routine, while the tab layout gives all its pages the same area and shows
// the selected one. Changes to the children or the inset ask for a new layout through NeedLayout
// and do not move anything themselves.
bool Container::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"Container") || Control::IsClass(className);
}

bool Container::SetAttribute(std::wstring_view name, std::wstring_view value) {
    using Row = AttributeRow<Container>;
    static const Row table[] = {
        {L"inset", [](Container& c, std::wstring_view v) {
             auto r = ParseRect(v);
             // A negative side would push the inner area outside the container, so the whole value
             // is refused and the old inset stays.
             if (!r || r->left < 0 || r->top < 0 || r->right < 0 || r->bottom < 0) return false;
             c.inset_ = *r;
             return true;
         }},
        {L"DPIInset", [](Container& c, std::wstring_view v) {
             auto b = ParseBool(v);
             if (b) c.scaleInset_ = *b;
             return b.has_value();
         }},
    };
    bool known = false;
    bool ok = ApplyAttribute(table, *this, name, value, &known);
    // A known name with a refused value stops here and returns false; only names missing from the
    // table go on to Control.
    if (known) { NeedLayout(); return ok; }
    return Control::SetAttribute(name, value);
}

Control* Container::Add(std::unique_ptr<Control> child) { return AddAt(std::move(child), children_.size()); }

Control* Container::AddAt(std::unique_ptr<Control> child, std::size_t index) {
    if (!child) return nullptr;
    // An index past the end means append, so 9 in a container of three children becomes 3.
    if (index > children_.size()) index = children_.size();
    Control* raw = child.get();
    // The parent link and the insertion come before AttachHost, so that whatever runs while
    // attaching already finds the child in the tree.
    raw->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    // Without a host yet, the child receives it later, when AttachHost runs down the tree.
    if (host_) raw->AttachHost(host_);
    NeedLayout();
    return raw;
}

// The children are owned here, so pointers to them obtained earlier from Add, ItemAt or
// FindControl are dead after this call.
void Container::RemoveAll() {
    children_.clear();  // each child's destructor tells the host it is gone
    NeedLayout();
    Invalidate();
}

// Out of range gives null, which lets callers step one past the last child without checking the
// count.
Control* Container::ItemAt(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

int Container::IndexOf(const Control* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return static_cast<int>(i);
    // The -1 matters to TabLayout::SelectItem, which refuses negative indexes and so refuses a
    // control that is not one of its pages.
    return -1;
}

// Returns the first match in document order, comparing case exactly, unlike class names. An empty
// name finds nothing, as it would otherwise match unnamed controls.
Control* Container::FindControl(std::wstring_view name) {
    if (name.empty()) return nullptr;
    if (name_ == name) return this;
    for (auto& child : children_) {
        // A nested container compares its own name when the search enters it, so only the other
        // controls are compared in this loop.
        if (auto* c = dynamic_cast<Container*>(child.get())) {
            if (Control* found = c->FindControl(name)) return found;
        } else if (child->Name() == name) {
            return child.get();
        }
    }
    return nullptr;
}

std::vector<Control*> Container::FindControlsOfClass(std::wstring_view className) {
    std::vector<Control*> found;
    std::vector<Control*> stack{this};
    // Depth-first in document order without recursion.
    while (!stack.empty()) {
        Control* c = stack.back();
        stack.pop_back();
        if (c->IsClass(className)) found.push_back(c);
        // Pushed in reverse so that the first child is popped first: with children A and B, A and
        // everything inside it come out before B. The container itself is part of the result if
        // its class matches.
        if (auto* box = dynamic_cast<Container*>(c))
            for (auto it = box->children_.rbegin(); it != box->children_.rend(); ++it) stack.push_back(it->get());
    }
    return found;
}

void Container::AttachHost(ControlHost* host) {
    Control::AttachHost(host);
    for (auto& child : children_) child->AttachHost(host);
}

RECT Container::InnerRect(const RECT& rc) const {
    RECT inset = scaleInset_ ? ScaledRect(inset_) : inset_;
    RECT r{rc.left + inset.left, rc.top + inset.top, rc.right - inset.right, rc.bottom - inset.bottom};
    // Insets larger than the area give an empty rectangle, not a reversed one: a width of 100 with
    // 60 on each side yields left 60 and right 40, and right is then raised to 60.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

void Container::ArrangeFloating(const RECT& rc) {
    for (auto& child : children_) {
        const LayoutSpec& l = child->Layout();
        if (!l.floating || !child->IsVisible()) continue;
        // The size is chosen in three steps for each direction: the measured size, else the extent
        // of the floating position, else the whole area.
        SIZE size = child->Measure(SIZE{rc.right - rc.left, rc.bottom - rc.top});
        RECT pos = ScaledRect(l.floatPos);
        int w = size.cx > 0 ? size.cx : pos.right - pos.left;
        int h = size.cy > 0 ? size.cy : pos.bottom - pos.top;
        if (w <= 0) w = rc.right - rc.left;
        if (h <= 0) h = rc.bottom - rc.top;
        int x = rc.left + pos.left, y = rc.top + pos.top;
        // Right alignment wins over centring, and both replace the offset from the floating
        // position. In an area from 0 to 300 a child 100 wide starts at 200 when aligned right and
        // at 100 when centred.
        if (l.floatRight) x = rc.right - w;
        else if (l.floatHCenter) x = rc.left + (rc.right - rc.left - w) / 2;
        if (l.floatBottom) y = rc.bottom - h;
        else if (l.floatVCenter) y = rc.top + (rc.bottom - rc.top - h) / 2;
        child->Arrange(RECT{x, y, x + w, y + h});
    }
}

// The plain container does not stack: each child in the flow starts from the same inner area, less
// its own padding, so children may overlap. Hidden children are skipped and keep their old
// rectangle.
void Container::Arrange(const RECT& rc) {
    pos_ = rc;
    RECT inner = InnerRect(rc);
    for (auto& child : children_) {
        if (child->Layout().floating || !child->IsVisible()) continue;
        RECT pad = ScaledRect(child->Layout().padding);
        RECT box{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
        SIZE size = child->Measure(SIZE{box.right - box.left, box.bottom - box.top});
        // A measured size sets the far edge; a size of zero leaves the child filling the padded
        // area in that direction.
        if (size.cx > 0) box.right = box.left + size.cx;
        if (size.cy > 0) box.bottom = box.top + size.cy;
        child->Arrange(box);
    }
    ArrangeFloating(inner);
}

void Container::Paint(Gdiplus::Graphics& g) {
    // Control's own painting comes first so that it lies beneath the children.
    Control::Paint(g);
    for (auto& child : children_)
        if (child->IsVisible()) child->Paint(g);
}

Control* Container::HitTest(POINT pt) {
    // Children are asked only for points inside this rectangle, so a part of a child that sticks
    // out of it cannot be hit.
    if (!visible_ || !PtInRect(&pos_, pt)) return nullptr;
    // Later children are drawn over earlier ones: ask them first.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (Control* hit = (*it)->HitTest(pt)) return hit;
    return this;
}

void Container::Describe(AccessibleData& data) const {
    Control::Describe(data);
    if (!alert_) data.role = ROLE_SYSTEM_GROUPING;
}

// One stacking rule for both directions: `main` picks the stacking axis of a rectangle.
namespace {

struct Axis {
    bool vertical;
    // The accessors return references, so Stack uses the same names to read an edge and to write
    // it.
    LONG& Start(RECT& r) const { return vertical ? r.top : r.left; }
    LONG& End(RECT& r) const { return vertical ? r.bottom : r.right; }
    LONG& CrossStart(RECT& r) const { return vertical ? r.left : r.top; }
    LONG& CrossEnd(RECT& r) const { return vertical ? r.right : r.bottom; }
    LONG Main(const SIZE& s) const { return vertical ? s.cy : s.cx; }
    LONG Cross(const SIZE& s) const { return vertical ? s.cx : s.cy; }
};

// Works in two passes, because the size of a stretching child is known only once the others are
// measured. The first pass adds up fixed lengths and padding and counts the children that stretch;
// the second places them one after another. Both must skip the same children, or the sums no
// longer fit the placement.
void Stack(const std::vector<std::unique_ptr<Control>>& children, const RECT& inner, const Axis& axis, int scale) {
    RECT in = inner;
    LONG mainLength = axis.End(in) - axis.Start(in);
    LONG crossLength = axis.CrossEnd(in) - axis.CrossStart(in);
    std::vector<SIZE> sizes(children.size());
    LONG fixed = 0;
    int shares = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Control& c = *children[i];
        if (c.Layout().floating || !c.IsVisible()) continue;
        RECT pad = ScaleRect(c.Layout().padding, scale);
        // Each child is offered the full stacking length, whatever its siblings take, but only the
        // cross length its padding leaves.
        SIZE avail = axis.vertical ? SIZE{crossLength - pad.left - pad.right, mainLength}
                                   : SIZE{mainLength, crossLength - pad.top - pad.bottom};
        sizes[i] = c.Measure(avail);
        LONG m = axis.Main(sizes[i]);
        // A child without a stacking length becomes a share. Its padding still counts as fixed,
        // because it is kept whatever length the child receives.
        if (m > 0) fixed += m; else ++shares;
        fixed += axis.vertical ? pad.top + pad.bottom : pad.left + pad.right;
    }
    // When the fixed lengths exceed the room, stretching children get zero length and the rest run
    // past the end.
    LONG remaining = std::max(0L, mainLength - fixed);
    // With nothing to stretch, the room left over goes around the children centred along
    // the stacking direction (a button centred in its row), in equal parts.
    auto centredAlongMain = [&](const LayoutSpec& l) { return axis.vertical ? l.vertCenter : l.horzCenter; };
    int centred = 0;
    if (shares == 0)
        for (const auto& c : children)
            if (!c->Layout().floating && c->IsVisible() && centredAlongMain(c->Layout())) ++centred;
    // Each centred child takes one gap before and one after it: 60 pixels left over and two
    // centred children give 60 / 4 = 15 for each gap.
    LONG centreGap = centred > 0 ? remaining / (2 * centred) : 0;
    LONG cursor = axis.Start(in);
    int sharesLeft = shares;
    for (std::size_t i = 0; i < children.size(); ++i) {
        Control& c = *children[i];
        if (c.Layout().floating || !c.IsVisible()) continue;
        const LayoutSpec& l = c.Layout();
        RECT pad = ScaleRect(l.padding, scale);
        LONG padBefore = axis.vertical ? pad.top : pad.left;
        LONG padAfter = axis.vertical ? pad.bottom : pad.right;
        LONG crossBefore = axis.vertical ? pad.left : pad.top;
        LONG crossAfter = axis.vertical ? pad.right : pad.bottom;
        LONG m = axis.Main(sizes[i]);
        if (m <= 0) {  // an equal share of what is left; the last share takes the remainder
            // With 100 pixels for three shares the first two get 33 and the last 100 - 66 = 34, so
            // rounding leaves no unused strip at the end.
            m = sharesLeft > 1 ? remaining / shares : remaining - (remaining / shares) * (shares - 1);
            --sharesLeft;
        }
        cursor += padBefore;
        bool mainCentre = centred > 0 && centredAlongMain(l);
        if (mainCentre) cursor += centreGap;
        LONG crossRoom = crossLength - crossBefore - crossAfter;
        // A child without a cross size fills the cross room, which also makes centring move it by
        // nothing. One of 40 in a room of 100 is moved by 30.
        LONG cross = axis.Cross(sizes[i]) > 0 ? axis.Cross(sizes[i]) : crossRoom;
        LONG crossPos = axis.CrossStart(in) + crossBefore;
        bool center = axis.vertical ? l.horzCenter : l.vertCenter;
        if (center) crossPos += (crossRoom - cross) / 2;
        RECT box;
        axis.Start(box) = cursor;
        axis.End(box) = cursor + m;
        axis.CrossStart(box) = crossPos;
        axis.CrossEnd(box) = crossPos + cross;
        c.Arrange(box);
        // The second gap follows the centred child, so the next child starts beyond it.
        cursor += m + padAfter + (mainCentre ? centreGap : 0);
    }
}

}  // namespace

bool VerticalLayout::IsClass(std::wstring_view className) const {
    // Falling back to the base class makes a vertical layout answer to Container as well, so a
    // search for that class finds it too.
    return EqualsNoCase(className, L"VerticalLayout") || Container::IsClass(className);
}

void VerticalLayout::Arrange(const RECT& rc) {
    pos_ = rc;
    RECT inner = InnerRect(rc);
    // Before a host is attached there is no scale to ask for, so sizes are taken at 100 percent.
    Stack(children_, inner, Axis{true}, host_ ? host_->ScalePercent() : 100);
    ArrangeFloating(inner);
}

bool HorizontalLayout::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"HorizontalLayout") || Container::IsClass(className);
}

void HorizontalLayout::Arrange(const RECT& rc) {
    pos_ = rc;
    RECT inner = InnerRect(rc);
    Stack(children_, inner, Axis{false}, host_ ? host_->ScalePercent() : 100);
    ArrangeFloating(inner);
}

bool TabLayout::IsClass(std::wstring_view className) const {
    return EqualsNoCase(className, L"TabLayout") || Container::IsClass(className);
}

bool TabLayout::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (EqualsNoCase(name, L"selectedid")) {
        auto v = ParseInt(value);
        // There is no upper limit here: an index beyond the present pages is stored and hides them
        // all until the selection is applied again with such a page in place.
        if (!v || *v < 0) return false;
        current_ = *v;
        ApplySelection();
        return true;
    }
    return Container::SetAttribute(name, value);
}

bool TabLayout::SelectItem(int index, bool notify) {
    if (index < 0 || index >= static_cast<int>(children_.size())) return false;
    int old = current_;
    current_ = index;
    ApplySelection();
    NeedLayout();
    Invalidate();
    if (notify && old != index) Notify(L"tabselect", static_cast<WPARAM>(index), old);
    if (old != index && host_) host_->FocusFirstIn(children_[static_cast<std::size_t>(index)].get());
    return true;
}

bool TabLayout::SelectItem(Control* page, bool notify) { return SelectItem(IndexOf(page), notify); }

void TabLayout::ApplySelection() {
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control& page = *children_[i];
        bool show = static_cast<int>(i) == current_;
        if (page.IsVisible() != show) {
            if (!show && host_ && host_->Focused()) {
                // Focus inside a page that goes away goes nowhere.
                for (Control* f = host_->Focused(); f; f = f->Parent())
                    if (f == &page) { host_->SetFocus(nullptr); break; }
            }
            page.visible_ = show;
            if (host_) host_->AccessibleEvent(show ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, &page);
            if (host_ && show) host_->AnnounceAlerts(&page);
        }
    }
}

void TabLayout::AttachHost(ControlHost* host) {
    // The base call must come first: it sets the host that ApplySelection uses for focus and
    // events, and hands it to the pages.
    Container::AttachHost(host);
    ApplySelection();
}

void TabLayout::Arrange(const RECT& rc) {
    pos_ = rc;
    RECT inner = InnerRect(rc);
    // Hidden pages are placed too, so a page has its rectangle before it is shown. Measured sizes
    // and floating are not consulted: a page fills the inner area less its padding.
    for (auto& child : children_) {
        RECT pad = ScaledRect(child->Layout().padding);
        child->Arrange(RECT{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
    }
}

}  // namespace toolkit
