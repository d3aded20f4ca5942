// Which archive entry names stay inside the folder they are unpacked into.
#include "payload/entry_name.h"

namespace payload {

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Win32 drops trailing dots and spaces from path components, so these collapse to "." or
// "..", and no real file carries such a name.
bool IsDotsAndSpaces(const wchar_t* begin, const wchar_t* end) {
    if (begin == end) return false;
    for (const wchar_t* c = begin; c != end; ++c) {
        if (*c != L'.' && *c != L' ') return false;
    }
    return true;
}

}  // namespace

bool IsEntryNameContained(const wchar_t* name) {
    if (IsSeparator(name[0])) return false;
    const wchar_t* component = name;
    for (const wchar_t* c = name;; ++c) {
        if (*c == L':') return false;
        if (*c == 0 || IsSeparator(*c)) {
            if (IsDotsAndSpaces(component, c)) return false;
            if (*c == 0) return true;
            component = c + 1;
        }
    }
}

}  // namespace payload
