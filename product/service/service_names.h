// The search service's names, shared by the program's two roles.
#pragma once

namespace service {

inline constexpr wchar_t kServiceName[] = L"RUZeruzAdo";
inline constexpr wchar_t kDisplayName[] = L"ZUZeved Search Service";

}  // namespace service
