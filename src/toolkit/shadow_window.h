// The drop shadow around a skinned window: a layered, click-through window of its own kept
// just behind the window, so the window's own bitmap (and its hit-testing) stays the size
// the skin gives.
#pragma once

#include <windows.h>

namespace toolkit {

class ShadowWindow {
public:
    ShadowWindow() = default;
    ~ShadowWindow();
    ShadowWindow(const ShadowWindow&) = delete;
    ShadowWindow& operator=(const ShadowWindow&) = delete;

    // Places the shadow around windowRect (screen pixels) behind `behind`, or hides it.
    void Update(HWND behind, const RECT& windowRect, int scalePercent, bool visible);
    HWND Handle() const { return hwnd_; }

private:
    bool Create();
    void Render(int width, int height, int margin);

    HWND hwnd_ = nullptr;
    SIZE rendered_{};
};

}  // namespace toolkit
