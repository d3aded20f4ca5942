// Dispatch of skin attributes through one table per control class: each row names an
// attribute and the function that applies it, so a class lists what it accepts in one place.
#pragma once

#include <string_view>

#include "toolkit/skin_values.h"

namespace toolkit {

template <typename C>
struct AttributeRow {
    const wchar_t* name;
    bool (*apply)(C& control, std::wstring_view value);
};

// Applies the row of that name; false when the table has none or the value is refused.
template <typename C, std::size_t N>
bool ApplyAttribute(const AttributeRow<C> (&table)[N], C& control, std::wstring_view name,
                    std::wstring_view value, bool* known) {
    for (const auto& row : table) {
        if (EqualsNoCase(row.name, name)) {
            *known = true;
            return row.apply(control, value);
        }
    }
    *known = false;
    return false;
}

}  // namespace toolkit
