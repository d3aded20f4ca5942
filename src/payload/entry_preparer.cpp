// The file-system work an entry needs before its bytes, done on a thread of its own for the
// entries ahead of the one being written.
#include "payload/entry_preparer.h"

#include <new>
#include <system_error>

#include "payload/entry_name.h"

namespace payload {

namespace {

// How far preparing runs ahead of the writer: enough entries to cover a run of small files
// while a large one is written, and a bound on the handles held open.
constexpr size_t kAhead = 32;

}  // namespace

DWORD CreationAttributes(const CSzArEx& db, UInt32 index) {
    constexpr DWORD kStored = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD attributes = SzBitWithVals_Check(&db.Attribs, index) ? db.Attribs.Vals[index] & kStored : 0;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

EntryPreparer::EntryPreparer(const CSzArEx& db, const wchar_t* target, WriteJournal* journal, bool ahead)
    : db_(db), target_(target), journal_(journal), folders_(target_.size() + 1, journal), ahead_(ahead) {}

EntryPreparer::~EntryPreparer() { Abandon(); }

SRes EntryPreparer::Start() {
    try {
        threads_.emplace_back([this] { PrepareInOrder(); });
        threads_.emplace_back([this] { CreateFiles(); });
    } catch (const std::system_error&) {
        return SZ_ERROR_THREAD;
    }
    return SZ_OK;
}

void EntryPreparer::PrepareInOrder() {
    for (UInt32 index = 0; index < db_.NumFiles; ++index) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            inOrderWakes_.wait(hold, [&] {
                return stopping_ || (ready_.size() < kAhead && done_ >= waitFor_ && (ahead_ || done_ >= index));
            });
            if (stopping_) break;
        }
        Slot slot;
        try {
            slot.entry = Prepare(index, &slot.toCreate);
        } catch (const std::bad_alloc&) {
            slot = Slot();
            slot.entry.index = index;
            slot.entry.readiness = EntryReadiness::kOutOfMemory;
        }
        EntryReadiness readiness = slot.entry.readiness;
        bool toCreate = slot.toCreate;
        std::lock_guard<std::mutex> hold(lock_);
        ready_.push_back(std::move(slot));
        // A file in the way is set aside by the writer in its turn; until then a later
        // entry naming it in another spelling would find nothing there.
        if (readiness == EntryReadiness::kCreateHere && !toCreate) waitFor_ = index + 1;
        if (toCreate) creatorWakes_.notify_one();
        else if (ready_.size() == 1) writerWakes_.notify_one();
        if (readiness != EntryReadiness::kReady && readiness != EntryReadiness::kCreateHere) break;
    }
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    creatorWakes_.notify_all();
    writerWakes_.notify_one();
}

// CREATE_NEW: a file or link that is there (or was made since the journal looked) fails it,
// and is left to the writer. One thread, in the archive's order: of two entries naming one
// file (in any spelling the system takes for the same: case, trailing dots or spaces, a
// short name) the earlier is created and the later left to the writer, after the earlier.
void EntryPreparer::CreateFiles() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        Slot* next = nullptr;
        creatorWakes_.wait(hold, [&] {
            if (stopping_) return true;
            for (Slot& slot : ready_) {
                if (slot.toCreate && !slot.creating) {
                    next = &slot;
                    return true;
                }
            }
            return ended_;
        });
        if (!next) return;
        next->creating = true;
        PreparedEntry& entry = next->entry;
        hold.unlock();
        HANDLE file = CreateFileW(entry.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  CreationAttributes(db_, entry.index), nullptr);
        hold.lock();
        entry.file.reset(file);
        if (entry.file) entry.readiness = EntryReadiness::kReady;
        next->toCreate = false;
        if (next == &ready_.front()) writerWakes_.notify_one();
    }
}

PreparedEntry EntryPreparer::Prepare(UInt32 index, bool* toCreate) {
    PreparedEntry entry;
    entry.index = index;
    size_t nameUnits = SzArEx_GetFileNameUtf16(&db_, index, nullptr);  // with its terminator
    entry.path.resize(target_.size() + 1 + nameUnits);
    entry.path.replace(0, target_.size(), target_);
    entry.path[target_.size()] = L'\\';
    static_assert(sizeof(wchar_t) == sizeof(UInt16), "entry names are UTF-16");
    wchar_t* name = entry.path.data() + target_.size() + 1;
    SzArEx_GetFileNameUtf16(&db_, index, reinterpret_cast<UInt16*>(name));
    entry.path.pop_back();  // the name's terminator: the string has its own
    if (!IsEntryNameContained(name)) {
        entry.readiness = EntryReadiness::kOutside;
        return entry;
    }
    if (!folders_.CreateParents(entry.path.data(), &entry.link, &entry.madeFolders)) {
        entry.readiness = EntryReadiness::kLink;
        return entry;
    }
    if (SzArEx_IsDir(&db_, index)) {
        bool made = folders_.CreateFolder(entry.path.c_str(), &entry.link, &entry.madeFolders);
        entry.readiness = made ? EntryReadiness::kReady : EntryReadiness::kLink;
        return entry;
    }
    // Only where nothing is: a file in the way (or a link) is the writer's to handle, in
    // its turn, since replacing it cannot be taken back if the extraction stops before.
    if (journal_) {
        if (GetFileAttributesW(entry.path.c_str()) != INVALID_FILE_ATTRIBUTES) return entry;
        if (!journal_->BeforeFile(entry.path.c_str(), false)) return entry;
    }
    *toCreate = true;
    return entry;
}

bool EntryPreparer::Next(PreparedEntry* entry) {
    std::unique_lock<std::mutex> hold(lock_);
    done_ = taken_;
    if (!ahead_ || done_ == waitFor_) inOrderWakes_.notify_one();
    writerWakes_.wait(hold, [&] { return (!ready_.empty() && !ready_.front().toCreate) || (ended_ && ready_.empty()); });
    if (ready_.empty()) return false;
    *entry = std::move(ready_.front().entry);
    if (ready_.size() == kAhead) inOrderWakes_.notify_one();
    ready_.pop_front();
    ++taken_;
    return true;
}

namespace {

void Undo(PreparedEntry& entry) {
    if (entry.file) {
        entry.file.reset();
        SetFileAttributesW(entry.path.c_str(), FILE_ATTRIBUTE_NORMAL);  // it may have been created read-only
        DeleteFileW(entry.path.c_str());
    }
    for (auto folder = entry.madeFolders.rbegin(); folder != entry.madeFolders.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
    entry.madeFolders.clear();
}

}  // namespace

void EntryPreparer::Abandon(PreparedEntry* taken) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        inOrderWakes_.notify_all();
        creatorWakes_.notify_all();
        writerWakes_.notify_all();
    }
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    threads_.clear();
    // Last first: a folder is removed after the files and folders made in it.
    for (auto slot = ready_.rbegin(); slot != ready_.rend(); ++slot) Undo(slot->entry);
    ready_.clear();
    if (taken) Undo(*taken);
}

}  // namespace payload
