// Reading files, and the files the system will delete at the next restart, in tests.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The whole file, read with every kind of sharing (the writer may still hold it open).
std::string ReadWholeFile(const std::wstring& path);
// The file's lines split at "\n" (a last line without one included); none when it is missing.
std::vector<std::string> ReadLines(const std::wstring& path);

// Whether the system's pending list (PendingFileRenameOperations) deletes this path at the
// next restart: an entry for it, in any case, with an empty target.
bool DeletedAtRestart(const std::wstring& path);

}  // namespace testsupport
