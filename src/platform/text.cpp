// Text conversions between UTF-16 and UTF-8 or the thread's ANSI code page.
#include "platform/text.h"

#include <windows.h>

namespace platform {
namespace {

// Invalid sequences become U+FFFD, as MultiByteToWideChar does without MB_ERR_INVALID_CHARS.
std::wstring ToWide(UINT codePage, const char* text) {
    if (!text || !*text) return std::wstring();
    // With length -1 the count includes the terminating zero: "abc" measures 4, and the resize to
    // n - 1 leaves 3.
    int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 1) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

std::string ToNarrow(UINT codePage, const wchar_t* text) {
    if (!text || !*text) return std::string();
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* utf8) { return ToWide(CP_UTF8, utf8); }
std::string WideToUtf8(const wchar_t* wide) { return ToNarrow(CP_UTF8, wide); }
std::wstring AnsiToWide(const char* ansi) { return ToWide(CP_THREAD_ACP, ansi); }
std::string WideToAnsi(const wchar_t* wide) { return ToNarrow(CP_THREAD_ACP, wide); }

}  // namespace platform
