// The folders an extraction creates under its target folder: each one once, and never
// through a junction or symbolic link found inside the target.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "payload/write_journal.h"

namespace payload {

class TargetFolders {
public:
    // Where the entry names begin in the paths handed in: after the target and its '\'.
    // journal, when given, hears of each folder before it is created.
    explicit TargetFolders(size_t nameStart, WriteJournal* journal = nullptr)
        : nameStart_(nameStart), journal_(journal) {}

    // Creates every parent folder of path not created earlier in this extraction, and
    // leaves '\' at each separator of the name part ('/' as stored, or '\'). False when
    // one of them already exists as a link; *link is then its path, and the folders below
    // it are not created. Each folder this call creates (none that was there) is added to
    // *made when given, outermost first.
    bool CreateParents(wchar_t* path, std::wstring* link, std::vector<std::wstring>* made = nullptr);
    // Creates the folder at path itself; false (and *link) when it exists as a link.
    bool CreateFolder(const wchar_t* path, std::wstring* link, std::vector<std::wstring>* made = nullptr);

private:
    std::unordered_set<std::wstring> created_;
    size_t nameStart_;
    WriteJournal* journal_;
};

}  // namespace payload
