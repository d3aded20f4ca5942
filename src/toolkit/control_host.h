// The owner of one control tree and what the tree needs to lay out, paint and take input:
// the scale, the fonts, the image cache, the pointer and focus state, and the window (if
// any) that timers and notifications go to. A host works without a window, so tests and
// tools can lay out and render a skin into a bitmap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/containers.h"
#include "toolkit/contrast_theme.h"
#include "toolkit/frame_pixels.h"
#include "toolkit/skin_model.h"

namespace Gdiplus { class Font; class Bitmap; class Graphics; }

namespace toolkit {

class FontTable;
class ImageCache;

// What the host asks of the window it lives in.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void OnNotify(const Notification& n) = 0;
    virtual void OnInvalidate(const RECT& rc) = 0;
    virtual bool OnSetTimer(Control* control, UINT id, UINT periodMs) = 0;
    virtual void OnKillTimer(Control* control, UINT id) = 0;  // id 0: every timer of the control
    virtual void OnFocusChanged(Control* control) = 0;
    virtual void OnAccessibleEvent(DWORD event, Control* control) = 0;
};

// The window-level attributes of a skin, at 100 %.
struct WindowSpec {
    SIZE size{};
    SIZE minSize{};
    RECT caption{};
    RECT sizeBox{};
    bool layered = false;           // bktrans
    bool shadow = false;            // showshadow
    int textRenderingHint = 5;
    std::uint32_t toolTipBkColor = 0xFFFFFFFF;
    std::uint32_t toolTipTextColor = 0xFF000000;
};

class ControlHost {
public:
    // Builds the tree from the model; the package serves images when they are first drawn.
    ControlHost(const SkinModel& model, std::shared_ptr<const SkinPackage> package);
    ~ControlHost();
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    Container* Root() const { return root_.get(); }
    const WindowSpec& Window() const { return window_; }
    Control* FindControl(std::wstring_view name) const;
    std::vector<Control*> FindControlsOfClass(std::wstring_view className) const;
    // Creates a control of a skin class ("Label", "HorizontalLayout", ...) for adding at run
    // time; null for an unknown class.
    static std::unique_ptr<Control> CreateControl(std::wstring_view className);

    // The scale in percent (100, 125, ...) and the DPI it comes from.
    int ScalePercent() const { return scale_; }
    int Dpi() const { return MulDiv(scale_, 96, 100); }
    void SetDpi(int dpi);
    // The client size at the current scale.
    SIZE ScaledWindowSize() const;

    // Lays the tree out in a client area of the given size (client pixels).
    void Layout(SIZE client);
    void EnsureLayout();
    // Paints the tree into a premultiplied 32-bit top-down BGRA buffer of the client's size.
    void Render(std::uint32_t* pixels, int width, int height, const RECT* clip = nullptr);

    // Input from the window, in client pixels.
    void MouseMove(POINT pt);
    void MouseLeave();
    void MouseDown(POINT pt);
    void MouseUp(POINT pt);
    bool KeyDown(WPARAM key, bool shift, bool control);
    bool Char(WPARAM ch);
    // Moves the focus to the next (or previous) tab stop in document order.
    bool MoveFocus(bool backwards);
    Control* Focused() const { return focus_; }
    void SetFocus(Control* control);
    // A view that came into sight takes the focus: its first tab stop, or in a view without
    // one (the progress view) its first control that means something, so a screen reader
    // says where the user now is. Keys then reach no control until Tab.
    void FocusFirstIn(Control* view);
    // Raises the alert event for every shown alert control in the subtree.
    void AnnounceAlerts(Control* subtree);
    Control* Hot() const { return hot_; }
    // Whether pt lies in the caption and no control there takes the click.
    bool IsCaption(POINT pt);
    // The control whose tooltip shows at pt.
    Control* ToolTipAt(POINT pt);

    // Used by controls.
    // The size of one line of text in a font at the current scale (client pixels, rounded up).
    SIZE MeasureText(const std::wstring& text, int fontId);
    // Width of the first `count` units of text as typeset without extra padding (caret
    // positions of the text box), trailing spaces included.
    int TextAdvance(const std::wstring& text, std::size_t count, int fontId);
    // Sets the text quality the skin asks for on a graphics object.
    void PrepareText(Gdiplus::Graphics& g) const;
    // The pixels of the frame being rendered (null outside Render).
    const FramePixels* Frame() const { return frame_.pixels ? &frame_ : nullptr; }
    FontTable& Fonts() { return *fonts_; }
    ImageCache& Images() { return *images_; }
    void SetWindow(HostWindow* window) { window_sink_ = window; }
    HostWindow* HostWindowSink() const { return window_sink_; }
    void Notify(const Notification& n);
    void Invalidate(const RECT& rc);
    void NeedLayout() { layoutValid_ = false; }
    void ControlRemoved(Control* control);
    Control* ControlByAccessibleId(int id) const;
    void RegisterAccessibleId(Control* control);
    void AccessibleEvent(DWORD event, Control* control);
    // The high-contrast theme the tree draws in; off: the skin's own colours and pictures.
    const ContrastTheme& Contrast() const { return contrast_; }
    void SetContrast(const ContrastTheme& theme);
    // Whether a focus mark is drawn (after keyboard use, as Windows does).
    bool ShowFocusMark() const { return focusMark_; }
    void SetShowFocusMark(bool show) { focusMark_ = show; }

private:
    void MoveFocusTo(Control* control);

    std::unique_ptr<Container> root_;
    std::unique_ptr<FontTable> fonts_;
    std::unique_ptr<ImageCache> images_;
    std::unique_ptr<Gdiplus::Bitmap> measureSurface_;
    std::unique_ptr<Gdiplus::Graphics> measure_;
    std::vector<Control*> byAccessibleId_;
    FramePixels frame_;
    WindowSpec window_;
    ContrastTheme contrast_;
    HostWindow* window_sink_ = nullptr;
    Control* focus_ = nullptr;
    Control* hot_ = nullptr;
    Control* pressed_ = nullptr;
    SIZE client_{};
    int scale_ = 100;
    int lastAccessibleId_ = 0;
    bool layoutValid_ = false;
    bool focusMark_ = false;
};

}  // namespace toolkit
