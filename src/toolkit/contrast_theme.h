// The system's high-contrast theme. While it is on, a window draws its text, focus mark and
// controls in the system colours instead of the skin's, and leaves out the pictures that only
// decorate (backgrounds, pictures behind text), so it stays legible in whatever colours the
// user chose. Read when a window is made and again whenever the system tells it that its
// colours or settings changed, so the window switches while it is open.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace toolkit {

// The system colours a window uses in high contrast, as opaque ARGB.
struct ContrastTheme {
    bool on = false;
    std::uint32_t window = 0xFFFFFFFF;          // COLOR_WINDOW: backgrounds, boxes
    std::uint32_t windowText = 0xFF000000;      // COLOR_WINDOWTEXT: text, borders, the focus mark
    std::uint32_t highlight = 0xFF0078D7;       // COLOR_HIGHLIGHT: hot and filled parts
    std::uint32_t highlightText = 0xFFFFFFFF;   // COLOR_HIGHLIGHTTEXT: text on the highlight
    std::uint32_t buttonFace = 0xFFF0F0F0;      // COLOR_BTNFACE
    std::uint32_t buttonText = 0xFF000000;      // COLOR_BTNTEXT
    std::uint32_t grayText = 0xFF6D6D6D;        // COLOR_GRAYTEXT: what is unavailable
    std::uint32_t hotLight = 0xFF0066CC;        // COLOR_HOTLIGHT: links

    bool operator==(const ContrastTheme& o) const;
    bool operator!=(const ContrastTheme& o) const { return !(*this == o); }
};

// Whether high contrast is on (SPI_GETHIGHCONTRAST), with the system colours of now.
ContrastTheme ReadContrastTheme();

// Answers ReadContrastTheme's question "is high contrast on?" for this process instead of
// the system: for tools and tests that show the toolkit in high contrast where the system
// cannot be switched (Wine reports it always off). Nothing: ask the system again.
void OverrideHighContrast(std::optional<bool> on);

// The system colours of Windows' High Contrast Black and High Contrast White themes, the two
// people use most: what tools and tests draw in where the system cannot be switched.
ContrastTheme HighContrastBlack();
ContrastTheme HighContrastWhite();

}  // namespace toolkit
