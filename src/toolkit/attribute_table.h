// Dispatch of skin attributes through one table per control class: each row names an
// attribute and the function that applies it, so a class lists what it accepts in one place.
#pragma once

#include <cwctype>
#include <string_view>

namespace toolkit {

inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return true;
}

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
