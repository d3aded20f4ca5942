// The line both programs' first view shows when their start put back an install that a
// kill cut short (the skin's hidden "LabelPutBack").
#pragma once

namespace session {

inline constexpr wchar_t kPutBackLine[] = L"上次安装未完成，已恢复到安装前的状态";

}  // namespace session
