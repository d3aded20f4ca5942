// The images a pressable control draws by its interaction state.
#include "toolkit/state_images.h"

#include "toolkit/attribute_table.h"
#include "toolkit/control.h"

namespace toolkit {

bool StateImages::SetAttribute(std::wstring_view name, std::wstring_view value, bool* known) {
    using Row = AttributeRow<StateImages>;
    static const Row table[] = {
        {L"normalimage", [](StateImages& s, std::wstring_view v) { return ParseImageSpec(v, s.normal); }},
        {L"hotimage", [](StateImages& s, std::wstring_view v) { return ParseImageSpec(v, s.hot); }},
        {L"pushedimage", [](StateImages& s, std::wstring_view v) { return ParseImageSpec(v, s.pushed); }},
        {L"focusedimage", [](StateImages& s, std::wstring_view v) { return ParseImageSpec(v, s.focused); }},
        {L"disabledimage", [](StateImages& s, std::wstring_view v) { return ParseImageSpec(v, s.disabled); }},
    };
    return ApplyAttribute(table, *this, name, value, known);
}

const ImageSpec& StateImages::For(unsigned state, Order order) const {
    if (state & kStateDisabled) return disabled.empty() ? normal : disabled;
    const bool isHot = state & kStateHot, isFocused = state & kStateFocused;
    const bool isPushed = (state & kStatePushed) && (isHot || order == Order::kTextBox);
    if (order == Order::kTextBox && isFocused && !focused.empty()) return focused;
    if (isPushed && !pushed.empty()) return pushed;
    if (isHot && !hot.empty()) return hot;
    if (isFocused && !focused.empty()) return focused;
    return normal;
}

}  // namespace toolkit
