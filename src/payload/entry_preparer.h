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
    // for it says the entry before is done with. Preparing stops after a refused entry.
    bool Next(PreparedEntry* entry);
    // Stops the threads and undoes what they prepared that was not taken: the files created
    // ahead are deleted and then the folders made for them, those left empty. taken, the
    // entry the writer stopped at, is undone last the same way.
    void Abandon(PreparedEntry* taken = nullptr);

private:
    // An entry on its way: its path and folders are done in order by one thread; its file
    // is then created by another, in the same order.
    struct Slot {
        PreparedEntry entry;
        bool toCreate = false;  // waits for a creating thread
        bool creating = false;  // one has it
    };

    void PrepareInOrder();
    void CreateFiles();
    PreparedEntry Prepare(UInt32 index, bool* toCreate);

    const CSzArEx& db_;
    std::wstring target_;
    WriteJournal* journal_;
    TargetFolders folders_;
    const bool ahead_;

    std::mutex lock_;
    // One for each kind of thread, woken only for what it waits for: under Wine every wake
    // is a round trip to the wineserver.
    std::condition_variable inOrderWakes_;
    std::condition_variable creatorWakes_;
    std::condition_variable writerWakes_;
    std::deque<Slot> ready_;  // references stay valid while others are added at the end
    UInt32 taken_ = 0;        // entries handed to the writer
    UInt32 done_ = 0;         // entries the writer is done with
    UInt32 waitFor_ = 0;      // preparing waits until done_ reaches this (a file in the way + 1)
    bool ended_ = false;      // no more entries will be added
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace payload
