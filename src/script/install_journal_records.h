// The install journal's records: how a line is written and read, and how the old state of
// what the install changes (registry values and trees, services, desktop links) is taken.
//
// Records, by tag:
//   journal 1 <install folder> <backup folder>        the first line
//   F <path> <item>       a file or folder moved into the backup as <item>
//   C <path>              a file created where there was none
//   D <path>              a folder created where there was none
//   M <from> <to>         a file the script moved
//   R <path>              a file scheduled for deletion at the next restart
//   N <root> <subkey>     a registry key created
//   K <root> <subkey>     a registry key that existed (part of a deleted tree)
//   V <root> <subkey> <name> <existed 0/1> <type> <hex data>   a value's old state
//   S <name> <display> <type> <start> <error> <program> <group> <hex dependencies> <account> <running 0/1>
//   G <library> <switches>  regsvr32 run on a library
//   L <link> <item or "">   a desktop link there at the start; <item> its copy when it names the install folder
//   commit                the install is in place
#pragma once

#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace script {

struct Record {
    Record() = default;
    Record(std::initializer_list<std::wstring> parts);
    std::wstring tag;
    std::vector<std::wstring> fields;
};

// One line with its '\n'; DecodeRecords leaves out a last line without one (a write the
// process did not finish).
std::string EncodeRecord(const Record& record);
std::vector<Record> DecodeRecords(const std::string& text);

std::wstring Lower(std::wstring text);
bool StartsWithFolder(const std::wstring& path, const std::wstring& folder);

// Registry: root names as the host functions take them (HKLM, HKCU, ...).
std::wstring RootName(HKEY root);
HKEY RootFromName(const std::wstring& name);
// The levels of subkey that do not exist, outermost first.
std::vector<std::wstring> MissingKeyLevels(HKEY root, const std::wstring& subkey);
Record ValueRecord(HKEY root, const std::wstring& subkey, const std::wstring& name);
// K for every key of the tree and V for every value, parents first.
std::vector<Record> KeyTreeRecords(HKEY root, const std::wstring& subkey);
// Deletes root\subkey when it has neither subkeys nor values.
bool DeleteKeyIfEmpty(HKEY root, const std::wstring& subkey);

// Services: those whose program lies in folder, and one service's configuration and state.
std::vector<std::wstring> ServicesInFolder(const std::wstring& folder);
std::optional<Record> ServiceRecord(const std::wstring& name);

// The desktop links (the user's and the common desktop) and a copy in the backup of each
// one that names the install folder; items numbers the copies.
std::vector<Record> DesktopLinkRecords(const std::wstring& installFolder, const std::wstring& backupFolder,
                                       unsigned& items);
std::vector<std::wstring> DesktopLinks();
bool LinkNamesFolder(const std::wstring& link, const std::wstring& folder);

}  // namespace script
