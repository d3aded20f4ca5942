// Reading files in tests.
#pragma once

#include <string>

namespace testsupport {

// The whole file, read with every kind of sharing (the writer may still hold it open).
std::string ReadWholeFile(const std::wstring& path);

}  // namespace testsupport
