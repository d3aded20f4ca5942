// Text conversions at the boundaries: UTF-8 for Lua strings, the thread's ANSI code page for
// narrow platform calls and the log. All stop at an embedded zero; a null input gives "".
#pragma once

#include <string>

namespace platform {

std::wstring Utf8ToWide(const char* utf8);
std::string WideToUtf8(const wchar_t* wide);
std::wstring AnsiToWide(const char* ansi);
std::string WideToAnsi(const wchar_t* wide);

inline std::wstring Utf8ToWide(const std::string& s) { return Utf8ToWide(s.c_str()); }
inline std::string WideToUtf8(const std::wstring& s) { return WideToUtf8(s.c_str()); }
inline std::wstring AnsiToWide(const std::string& s) { return AnsiToWide(s.c_str()); }
inline std::string WideToAnsi(const std::wstring& s) { return WideToAnsi(s.c_str()); }

}  // namespace platform
