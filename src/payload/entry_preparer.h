// The file-system work an entry needs before its bytes, done on a thread of its own for the
// entries ahead of the one being written: its path checked, its folders made, and a new file
// created where nothing is in the way. Under Wine each of those is a lookup that scans the
// folder and a round trip to the wineserver; ahead of the writer they overlap its writes
// instead of adding to them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <7z.h>

#include "payload/target_folders.h"
#include "payload/write_journal.h"
#include "platform/unique_resource.h"

namespace payload {

enum class EntryReadiness {
    kReady,       // a folder made, or a file created ahead (file holds it)
    kCreateHere,  // a file the writer creates itself: something is in the way, or creating failed
    kOutOfMemory,
    kOutside,     // the name leaves the target folder
    kLink,        // the path meets a link inside the target (link names it)
};

// The attributes a file entry is created with: the archive's read-only, hidden, system,
// archive and not-indexed bits. The rest of a stored value is left out: 7-Zip keeps a Unix
// mode in the high bits, which CreateFileW would take for flags (delete on close, among them).
DWORD CreationAttributes(const CSzArEx& db, UInt32 index);

struct PreparedEntry {
    UInt32 index = 0;
    EntryReadiness readiness = EntryReadiness::kCreateHere;
    std::wstring path;  // target + '\' + name, with '\' separators
    std::wstring link;
    platform::UniqueHandle file;
    std::vector<std::wstring> madeFolders;  // created for this entry, outermost first
};

class EntryPreparer {
public:
    // target has no trailing backslash; journal, when given, hears of each folder and new
    // file before it is made, in the order of the entries. Without ahead, each entry is
    // prepared only once the writer is done with the one before: for a caller whose
    // callbacks may end the process, with no journal to take back what was made ahead.
    EntryPreparer(const CSzArEx& db, const wchar_t* target, WriteJournal* journal, bool ahead);
    // Abandon()s what the writer has not taken.
    ~EntryPreparer();
    EntryPreparer(const EntryPreparer&) = delete;
    EntryPreparer& operator=(const EntryPreparer&) = delete;

    SRes Start();
    // The next entry in the archive's order, waiting for it; false after the last one. Asking
    // for it says the entry before is done with. Preparing stops after an entry that is not
    // ready or creatable (a refusal), and waits behind one the writer creates itself, so that
    // no later entry of the same path is looked at before that one is written.
    bool Next(PreparedEntry* entry);
    // Stops the thread and undoes what it prepared that was not taken: the files created
    // ahead are deleted and then the folders made for them, those left empty. taken, the
    // entry the writer stopped at, is undone last the same way.
    void Abandon(PreparedEntry* taken = nullptr);

private:
    void Run();
    PreparedEntry Prepare(UInt32 index);

    const CSzArEx& db_;
    std::wstring target_;
    WriteJournal* journal_;
    TargetFolders folders_;
    const bool ahead_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<PreparedEntry> ready_;
    UInt32 taken_ = 0;    // entries handed to the writer
    UInt32 done_ = 0;     // entries the writer is done with
    UInt32 waitFor_ = 0;  // preparing waits until done_ reaches this (a kCreateHere entry + 1)
    bool ended_ = false;     // no more entries will come
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace payload
