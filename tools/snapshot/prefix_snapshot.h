// A snapshot of what a Windows installation holds that an install or an uninstall may
// change: the files under a drive (with size and time of last write), every key and value
// of the HKLM and HKCU hives, and the installed services. Two snapshots compared give the
// lines that differ; "before install, after uninstall" must give none.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace snapshot {

// One entry per file, folder, key, value or service, keyed by its kind and path (UTF-8):
//   "file C:\path\name"                -> "<size> <last write time>"
//   "dir C:\path"                      -> ""
//   "key HKLM\path"                    -> ""
//   "value HKLM\path\\"name"=<data>"    -> ""  (the registry's own text form of the value)
//   "service name"                     -> ""
// The hives are read with RegSaveKeyW, in Wine's text form: the tool is for Wine prefixes.
using Snapshot = std::map<std::string, std::string>;

struct Options {
    std::wstring drive = L"C:\\";
    // Folders whose contents are left out (a test's own folders, the log's temporary folder).
    std::vector<std::wstring> skipFolders;
    // Registry key paths ("HKLM\...") left out with everything below them, or one value
    // ("HKLM\...\\"name"", the name quoted as the registry writes it).
    std::vector<std::wstring> skipKeys;
};

// Wine makes some keys the first time any program uses a part of the system (the keys of
// the certificate stores, a console's settings) that Windows has from the start. Call this
// before the first snapshot, so that what a program uses first does not show as its change.
void SettleFirstUse();

Snapshot Take(const Options& options);

// "+ entry" for what only after has, "- entry" for what only before has, "~ entry" for
// what both have with different data, in order.
std::vector<std::string> Difference(const Snapshot& before, const Snapshot& after);

// Lines "entry\tdata", UTF-8; Read gives back what Write wrote (empty when unreadable).
bool Write(const Snapshot& snapshot, const std::wstring& path);
Snapshot Read(const std::wstring& path);

}  // namespace snapshot
