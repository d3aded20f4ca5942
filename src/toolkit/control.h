// The control: one node of the tree that serves layout, painting, hit-testing, keyboard
// focus and accessibility. Layout values are kept at 100 % and scaled by the host's DPI when
// the tree is arranged; positions are in pixels of the window's client area.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/accessible_data.h"
#include "toolkit/contrast_theme.h"
#include "toolkit/skin_values.h"

namespace Gdiplus { class Graphics; }

namespace toolkit {

class Container;
class ControlHost;

// What the window's handler receives: "click", "selectchanged", "timer" (wParam is the
// timer id), "setfocus", "killfocus", "tabselect" (wParam new index, lParam old index).
struct Notification {
    std::wstring type;
    class Control* sender = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Interaction states a control is drawn in.
enum ControlState : unsigned {
    kStateHot = 1u << 0,
    kStatePushed = 1u << 1,
    kStateFocused = 1u << 2,
    kStateDisabled = 1u << 3,
    kStateSelected = 1u << 4,
};

// Pointer and keyboard input, in client pixels.
struct ControlEvent {
    enum Kind { kMouseEnter, kMouseLeave, kMouseDown, kMouseMove, kMouseUp, kDoubleClick,
                kKeyDown, kChar, kSetFocus, kKillFocus, kImeComposition } kind;
    POINT point{};
    WPARAM key = 0;      // virtual key for kKeyDown, character for kChar
    bool shift = false;
    bool control = false;
};

// What a control lays out by: sizes, margins and alignment at 100 %.
struct LayoutSpec {
    int fixedWidth = 0;            // 0: take what the parent gives
    int fixedHeight = 0;
    RECT padding{};                // outer margins
    bool floating = false;         // placed by pos / floatalign, takes no space in the flow
    RECT floatPos{};
    bool floatRight = false, floatBottom = false, floatHCenter = false, floatVCenter = false;
    bool horzCenter = false;       // horzpaddingcenter
    bool vertCenter = false;       // vertpaddingcenter
    bool autoCalcWidth = false;
    bool autoCalcHeight = false;
};

class Control {
public:
    Control();
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The element name of the class ("Control", "Label", "Button", ...), and whether this
    // control is of that class or derives from it ("Option" is also a "Button").
    virtual std::wstring_view ClassName() const { return L"Control"; }
    virtual bool IsClass(std::wstring_view className) const;

    // Sets one attribute by its skin name (case-insensitive). False for names or values the
    // control does not accept; the builder ignores those. Usable at run time.
    virtual bool SetAttribute(std::wstring_view name, std::wstring_view value);

    Container* Parent() const { return parent_; }
    ControlHost* Host() const { return host_; }

    const std::wstring& Name() const { return name_; }
    void SetName(std::wstring name) { name_ = std::move(name); }

    bool IsVisible() const { return visible_; }
    // Visible and every ancestor visible (a tab hides the pages it does not show).
    bool IsShown() const;
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled);

    const std::wstring& Text() const { return text_; }
    virtual void SetText(std::wstring text);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    const std::wstring& UserData() const { return userData_; }
    void SetUserData(std::wstring data) { userData_ = std::move(data); }
    const std::wstring& ToolTip() const { return toolTip_; }
    void SetToolTip(std::wstring tip) { toolTip_ = std::move(tip); }

    // The background image in skin syntax ("Image/A.png" or "file='...' source='...'").
    const std::wstring& BkImage() const { return bkImageText_; }
    void SetBkImage(std::wstring imageValue);
    void SetBkColor(std::uint32_t argb) { bkColor_ = argb; Invalidate(); }
    void SetBorderColor(std::uint32_t argb) { borderColor_ = argb; Invalidate(); }
    void SetBorderSize(const RECT& widths) { borderSize_ = widths; Invalidate(); }  // l,t,r,b
    void SetBorderRound(SIZE ellipse) { borderRound_ = ellipse; Invalidate(); }

    // Whether Tab and Shift+Tab stop at this control (the skin's TabSuppot).
    bool IsTabStop() const { return tabStop_; }
    void SetTabStop(bool stop) { tabStop_ = stop; }
    virtual bool CanFocus() const { return false; }
    bool IsFocused() const;
    void SetFocus();

    // Per-control timers: "timer" notifications name this control and the id.
    bool SetTimer(UINT id, UINT periodMs);
    void KillTimer(UINT id);

    // Layout data at 100 %, and the rectangle the last arrangement gave (client pixels).
    LayoutSpec& Layout() { return layout_; }
    const LayoutSpec& Layout() const { return layout_; }
    void SetFixedWidth(int width) { layout_.fixedWidth = width; NeedLayout(); }
    void SetFixedHeight(int height) { layout_.fixedHeight = height; NeedLayout(); }
    void SetPadding(const RECT& padding) { layout_.padding = padding; NeedLayout(); }
    const RECT& Pos() const { return pos_; }

    // Measures the size the control wants at the host's scale, given what is available;
    // 0 in a dimension means "whatever the parent gives".
    virtual SIZE Measure(SIZE available);
    // Places the control (and, for containers, its children) at rc.
    virtual void Arrange(const RECT& rc);
    // Draws the control into g, which is clipped to the window's invalid area.
    virtual void Paint(Gdiplus::Graphics& g);
    // Pointer and key input routed by the host; true when the control used it.
    virtual bool OnEvent(const ControlEvent& event);
    // The control's hit-test: the topmost shown, enabled-or-not control at pt.
    virtual Control* HitTest(POINT pt);

    // The accessibility description: role, name, states, value, bounds, default action.
    // The name is the skin's accname, else the text, else the tooltip.
    virtual void Describe(AccessibleData& data) const;
    // Whether screen readers see past this control: an unnamed grouping, picture or empty
    // text carries no meaning of its own, so the accessible tree shows its children in its
    // place (as browsers do with presentational elements).
    bool IsPresentational() const;
    // A control whose text is announced when it comes into view or changes (the skin's
    // accalert): an alert object, as MSAA has no live regions.
    bool IsAlert() const { return alert_; }
    // Carries out the default action (press a button, toggle an option).
    virtual bool DoDefaultAction() { return false; }
    int AccessibleId() const { return accessibleId_; }

    unsigned State() const;
    void Invalidate();
    void NeedLayout();

protected:
    friend class Container;
    friend class TabLayout;
    friend class ControlHost;
    virtual void AttachHost(ControlHost* host);
    int Scale(int value) const;
    RECT ScaledRect(const RECT& r) const;
    // Paint helpers shared by the controls.
    void PaintBkColor(Gdiplus::Graphics& g);
    void PaintImage(Gdiplus::Graphics& g, const ImageSpec& image);
    void PaintBorder(Gdiplus::Graphics& g);
    void Notify(const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);
    // The high-contrast theme when it is on, else null: the control then draws in its colours.
    const ContrastTheme* HighContrast() const;
    // In high contrast a picture behind text or a layout's background only decorates and is
    // left out; a picture that is the control's content (an icon, a code to scan) stays.
    bool PictureIsDecoration() const;

    Container* parent_ = nullptr;
    ControlHost* host_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    std::wstring userData_;
    std::wstring toolTip_;
    std::wstring accName_;          // the skin's accname: what a screen reader calls it
    std::wstring bkImageText_;
    ImageSpec bkImage_;
    std::uint32_t bkColor_ = 0;
    std::uint32_t borderColor_ = 0;
    RECT borderSize_{};
    SIZE borderRound_{};
    int tag_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = false;
    bool alert_ = false;
    bool hot_ = false;
    bool pushed_ = false;
    LayoutSpec layout_;
    RECT pos_{};
    int accessibleId_ = 0;
};

}  // namespace toolkit
