// Reading files, the files the system will delete at the next restart, and planted links, in
// tests.
#pragma once

#include <functional>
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
// Every path the pending list deletes at the next restart, in its order (without \??\).
std::vector<std::wstring> PathsDeletedAtRestart();

// Makes a symbolic link at link to target (a folder or a file), as a user could plant one
// inside an install folder (a junction, on Windows). Under Wine, whose CreateSymbolicLinkW
// makes nothing, the link is a host symbolic link, which Wine shows as a reparse point (a
// link to a folder only). False where neither works.
bool PlantLink(const std::wstring& link, const std::wstring& target, bool toFolder);

// Removes a link PlantLink made (the link, never what it names); true when it is gone.
bool RemovePlantedLink(const std::wstring& link);

// Whether path is a reparse point by its attributes.
bool IsReparsePoint(const std::wstring& path);

// The host path of a Windows path under Wine (empty elsewhere).
std::string HostPath(const std::wstring& path);

// Runs the host program /bin/<program> with arguments; Wine gives no process to wait for, so
// done(), asked again for up to five seconds, tells when it has had its effect.
bool RunOnHost(const std::wstring& program, const std::wstring& arguments, const std::function<bool()>& done);

}  // namespace testsupport
