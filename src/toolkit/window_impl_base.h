// The skinned window's base class: a borderless (optionally layered, per-pixel alpha)
// top-level window that builds its control tree from a skin file of the package, paints
// it, routes pointer, keyboard and input-method messages to the controls, drags by its
// caption, answers screen readers (WM_GETOBJECT), follows the monitor's DPI, and hands
// notifications ("click", "selectchanged", "timer", ...) to the derived window.
// Its parts have files of their own: the off-screen frame (layered_frame), DPI (window_dpi),
// the tooltip (window_tooltip), the input method (window_ime), and the message handlers by
// kind (window_frame_messages, window_input_messages, window_service_messages).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/control_host.h"
#include "toolkit/layered_frame.h"
#include "toolkit/skin_package.h"
#include "toolkit/window_dpi.h"
#include "toolkit/window_ime.h"
#include "toolkit/window_tooltip.h"

namespace toolkit {

struct AccessibleTree;
class ShadowWindow;

// The package every window reads its skin file from (the program hands it over once).
void SetSkinPackage(std::shared_ptr<const SkinPackage> package);
std::shared_ptr<const SkinPackage> GetSkinPackage();

class WindowImplBase : protected HostWindow {
public:
    WindowImplBase();
    virtual ~WindowImplBase();
    WindowImplBase(const WindowImplBase&) = delete;
    WindowImplBase& operator=(const WindowImplBase&) = delete;

    // Loads the skin file, builds the controls, creates the window (hidden unless style has
    // WS_VISIBLE) and calls InitWindow. Null when the skin cannot give a window; the reason
    // is in LastError() and was sent as a debug line. Width or height 0: the skin's size.
    HWND Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = 0, int height = 0);
    HWND GetHWND() const { return hwnd_; }
    const std::wstring& LastError() const { return lastError_; }

    // Shows with the frame drawn, or hides. The tooltip and the shadow are made once the first
    // frame is on the screen (from the queue, as the next message).
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Centres on the owner when there is one, else on the work area of the window's monitor.
    void CenterWindow();
    // The caption's and the taskbar's icons: the program's icon resource iconId, at the
    // system's two icon sizes.
    void SetIconsFromResource(WORD iconId);
    // Posts WM_CLOSE with the code as wParam.
    void Close(UINT code = IDOK);

    // The controls.
    ControlHost* Host() const { return host_.get(); }
    Control* FindControl(std::wstring_view name) const;
    template <typename T> T* FindControlAs(std::wstring_view name) const {
        return dynamic_cast<T*>(FindControl(name));
    }
    // Inside a container: find by name, and every control of a class.
    static Control* FindSubControl(Container* parent, std::wstring_view name);
    // The control of that name below parent, as T; null when parent is null or it is no T.
    template <typename T> static T* FindSubControlAs(Container* parent, std::wstring_view name) {
        return dynamic_cast<T*>(FindSubControl(parent, name));
    }
    static std::vector<Control*> FindSubControlsByClass(Container* parent, std::wstring_view className);

    // DPI: the current value, applying one to this window, and to every window of the toolkit.
    int GetDpi() const;
    void SetDpi(int dpi);
    static void SetAllWindowsDpi(int dpi);
    // The DPI of the monitor that holds the window, snapped down to 96/120/144/168/192.
    int MonitorDpiSnapped() const;

    // Renders the current frame into a premultiplied BGRA bitmap of the client's size, as the
    // screen would get it (tests compare pixels of it; Xvfb has no compositor).
    bool RenderToBitmap(std::vector<std::uint32_t>& pixels, SIZE& size);

protected:
    // Overridable behaviour, in the order a window is made.
    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual std::string GetSkinFile() const = 0;       // e.g. "Layout/Layout.xml"
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }
    virtual void InitWindow() {}                        // after the tree is built
    // Notifications from the controls. The base handles the clicks of "closebtn", "minbtn",
    // "maxbtn" and "restorebtn"; a derived window handles its own and calls the base.
    virtual void Notify(const Notification& n);
    // "timer" notifications are also delivered here (after Notify).
    virtual void OnTimer(const Notification& n) { (void)n; }
    // Every message before the base sees it; set handled to stop the base.
    virtual LRESULT MessageHook(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // Messages from WM_USER on, after MessageHook.
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    // The whole message handler; a derived window may override and call the base.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnDestroy() {}
    virtual void OnFinalMessage() {}

    // HostWindow.
    void OnNotify(const Notification& n) override;
    void OnInvalidate(const RECT& rc) override;
    bool OnSetTimer(Control* control, UINT id, UINT periodMs) override;
    void OnKillTimer(Control* control, UINT id) override;
    void OnFocusChanged(Control* control) override;
    void OnAccessibleEvent(DWORD event, Control* control) override;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static std::vector<WindowImplBase*>& LiveWindows();
    bool RegisterWindowClass();
    // The base's handling, by kind of message; each gives the result of the messages it
    // handles and nothing for those that go on to DefWindowProc.
    LRESULT DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnQueuedMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnPointerMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnKeyboardMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> OnServiceMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void Present();  // draws the frame and hands it to the window; schedules the extras once
    void OnDpiChanged(int dpi, const RECT* suggested);
    void UpdateImeWindow();
    void UpdateShadow();
    void ScheduleAfterFirstFrame();
    void AfterFirstFrame();
    void OnTimerMessage(UINT_PTR id);
    void RunDefaultAction(int accessibleId);

    struct TimerEntry { Control* control; UINT id; UINT_PTR key; };

    HWND hwnd_ = nullptr;
    std::unique_ptr<ControlHost> host_;
    LayeredFrame frame_;
    std::unique_ptr<ShadowWindow> shadow_;
    std::vector<TimerEntry> timers_;
    UINT_PTR nextTimerKey_ = 1;
    std::wstring lastError_;
    std::shared_ptr<AccessibleTree> accessibleTree_;
    WindowIme ime_;
    WindowToolTip toolTip_;
    bool tracking_ = false;
    bool renderPending_ = false;
    // ShowWindow draws a frame right after showing: WM_SHOWWINDOW need not ask for one.
    bool frameFollowsShow_ = false;
    // What the first frame does not wait for (the tooltip, the shadow): made once it is shown.
    enum class Extras { kNotYet, kScheduled, kMade } extras_ = Extras::kNotYet;
};

}  // namespace toolkit
