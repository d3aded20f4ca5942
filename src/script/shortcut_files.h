// Writing shortcut files: shell links for file targets, Internet shortcuts for URLs. COM must
// be initialised on the calling thread.
#pragma once

#include <optional>
#include <string>

namespace script {

struct ShellLinkProperties {
    std::wstring target;
    std::optional<std::wstring> arguments;    // set only when present
    std::optional<std::wstring> description;  // set only when present
};

// Each stops at the first failing step, writes its debug lines and answers false.
bool SaveShellLink(const ShellLinkProperties& link, const std::wstring& linkPath);
bool SaveInternetShortcut(const std::wstring& url, const std::wstring& linkPath);

}  // namespace script
