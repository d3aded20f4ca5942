// Reading the high-contrast setting and the system colours.
#include "toolkit/contrast_theme.h"

#include <atomic>

namespace toolkit {
namespace {

// -1: ask the system; 0 or 1: the override.
std::atomic<int> g_override{-1};

std::uint32_t SystemColour(int index) {
    COLORREF c = GetSysColor(index);
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

bool SystemHighContrast() {
    HIGHCONTRASTW hc{};
    hc.cbSize = sizeof hc;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0) && (hc.dwFlags & HCF_HIGHCONTRASTON);
}

}  // namespace

bool ContrastTheme::operator==(const ContrastTheme& o) const {
    return on == o.on && window == o.window && windowText == o.windowText && highlight == o.highlight &&
           highlightText == o.highlightText && buttonFace == o.buttonFace && buttonText == o.buttonText &&
           grayText == o.grayText && hotLight == o.hotLight;
}

ContrastTheme ReadContrastTheme() {
    ContrastTheme theme;
    int forced = g_override.load();
    theme.on = forced >= 0 ? forced == 1 : SystemHighContrast();
    if (!theme.on) return theme;
    theme.window = SystemColour(COLOR_WINDOW);
    theme.windowText = SystemColour(COLOR_WINDOWTEXT);
    theme.highlight = SystemColour(COLOR_HIGHLIGHT);
    theme.highlightText = SystemColour(COLOR_HIGHLIGHTTEXT);
    theme.buttonFace = SystemColour(COLOR_BTNFACE);
    theme.buttonText = SystemColour(COLOR_BTNTEXT);
    theme.grayText = SystemColour(COLOR_GRAYTEXT);
    theme.hotLight = SystemColour(COLOR_HOTLIGHT);
    return theme;
}

void OverrideHighContrast(std::optional<bool> on) { g_override.store(on ? (*on ? 1 : 0) : -1); }

ContrastTheme HighContrastBlack() {
    ContrastTheme t;
    t.on = true;
    t.window = 0xFF000000;
    t.windowText = 0xFFFFFFFF;
    t.highlight = 0xFF1AEBFF;
    t.highlightText = 0xFF000000;
    t.buttonFace = 0xFF000000;
    t.buttonText = 0xFFFFFFFF;
    t.grayText = 0xFF3FF23F;
    t.hotLight = 0xFFFFFF00;
    return t;
}

ContrastTheme HighContrastWhite() {
    ContrastTheme t;
    t.on = true;
    t.window = 0xFFFFFFFF;
    t.windowText = 0xFF000000;
    t.highlight = 0xFF37006E;
    t.highlightText = 0xFFFFFFFF;
    t.buttonFace = 0xFFFFFFFF;
    t.buttonText = 0xFF000000;
    t.grayText = 0xFF600000;
    t.hotLight = 0xFF00009F;
    return t;
}

}  // namespace toolkit
