// The images a pressable control draws by its interaction state, as a skin names them:
// normalimage, hotimage, pushedimage, focusedimage and disabledimage.
#pragma once

#include <string_view>

#include "toolkit/skin_values.h"

namespace toolkit {

struct StateImages {
    ImageSpec normal, hot, pushed, focused, disabled;

    // Which image wins when several states hold at once.
    enum class Order {
        // Press, hover, focus. A press shows only while the mouse is still over the button:
        // released outside, it does not click.
        kButton,
        // Focus, press, hover. A text box keeps its focused look under the mouse, and stays
        // pressed while a selection is dragged past its edge.
        kTextBox,
    };

    // Takes the attribute when it is one of the five; *known says whether it was.
    bool SetAttribute(std::wstring_view name, std::wstring_view value, bool* known);

    // The image for a state (ControlState flags): the state's own, or the normal image when
    // the skin gives none. A disabled control shows no hover, press or focus.
    const ImageSpec& For(unsigned state, Order order) const;
};

}  // namespace toolkit
