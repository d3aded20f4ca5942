// How a control describes itself to screen readers, as plain data: the accessibility
// adapter turns it into IAccessible, so controls know nothing of COM.
#pragma once

#include <windows.h>

#include <string>

namespace toolkit {

struct AccessibleData {
    long role = 0;            // ROLE_SYSTEM_* of oleacc
    std::wstring name;        // the text, else the tooltip
    long states = 0;          // STATE_SYSTEM_* flags
    std::wstring value;       // progress percentage, the path box's text
    std::wstring defaultAction;  // "Press", "Check", "Uncheck"; empty when none
    RECT bounds{};            // client pixels
};

}  // namespace toolkit
