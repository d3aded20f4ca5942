// Putting back what an install journal recorded.
#pragma once

#include <string>
#include <vector>

#include "script/install_journal_records.h"

namespace script {

struct UndoSummary {
    int filesRestored = 0;
    int filesRemoved = 0;
    int registryRestored = 0;
    int servicesRestored = 0;
    int linksRestored = 0;
    int failures = 0;  // each named in the log; a file is scheduled to be put back at the next restart
};

// In order: the programs running from the install folder are ended and its services
// stopped (those the install made are deleted), the records are undone last first, then
// the recorded services get their configuration back (and are started if they ran), and
// the desktop links are put back.
UndoSummary UndoRecords(const std::vector<Record>& records, const std::wstring& installFolder,
                        const std::wstring& backupFolder);

// Deletes a folder with everything in it; what cannot be deleted now (a file held open)
// is deleted at the next restart, with the folders that hold it.
void DeleteTreeOrAtRestart(const std::wstring& folder);

}  // namespace script
