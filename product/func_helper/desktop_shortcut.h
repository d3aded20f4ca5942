// The product's desktop link.
#pragma once

#include <string>

namespace funchelper {

// Creates "<user desktop>\<product name>.lnk" to exePath, starting in the exe's folder,
// with the product name as its description; false on failure or when the product name is
// not a plain file name.
bool CreateDesktopLink(const std::wstring& exePath, const std::wstring& productName);

}  // namespace funchelper
