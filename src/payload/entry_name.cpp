// Which archive entry names stay inside the folder they are unpacked into.
#include "payload/entry_name.h"

#include <cwctype>
#include <initializer_list>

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

bool SameLetters(const wchar_t* begin, const wchar_t* end, const wchar_t* upper) {
    for (const wchar_t* c = begin; c != end; ++c, ++upper) {
        if (*upper == 0 || static_cast<wchar_t>(std::towupper(*c)) != *upper) return false;
    }
    return *upper == 0;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (and the superscript digits 1-3), CONIN$ and CONOUT$
// name devices in every folder, whatever extension follows and with trailing spaces:
// "NUL.txt" or "com1 .log" opens the device, not a file.
bool IsDeviceName(const wchar_t* begin, const wchar_t* end) {
    const wchar_t* stem = begin;
    while (stem != end && *stem != L'.') ++stem;
    while (stem != begin && stem[-1] == L' ') --stem;
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (SameLetters(begin, stem, device)) return true;
    }
    if (stem - begin != 4) return false;
    wchar_t digit = begin[3];
    bool isPortDigit = (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return isPortDigit && (SameLetters(begin, begin + 3, L"COM") || SameLetters(begin, begin + 3, L"LPT"));
}

}  // namespace

bool IsEntryNameContained(const wchar_t* name) {
    if (IsSeparator(name[0])) return false;
    const wchar_t* component = name;
    for (const wchar_t* c = name;; ++c) {
        if (*c == L':') return false;
        if (*c == 0 || IsSeparator(*c)) {
            if (IsDotsAndSpaces(component, c) || IsDeviceName(component, c)) return false;
            if (*c == 0) return true;
            component = c + 1;
        }
    }
}

}  // namespace payload
