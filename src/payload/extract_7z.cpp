// Unpacks a 7z archive, read through a seekable source, into a folder.
#include "payload/extract_7z.h"

#include <cwchar>
#include <optional>
#include <string>

#include <7zCrc.h>

#include "payload/archive_reader.h"
#include "payload/entry_preparer.h"
#include "payload/folder_decoder.h"
#include "payload/folder_stream.h"
#include "platform/debug_output.h"
#include "platform/run_outcome.h"
#include "platform/files.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace payload {

namespace {

// ExtractEntry's answer when the loop goes on with the next entry.
constexpr int kNextEntry = -1;
constexpr UInt32 kNoFolder = 0xFFFFFFFF;
constexpr wchar_t kExtract7zToFolder[] = L"Extract7zToFolder";

// Created with its attributes at once (a read-only file is still written through this
// handle): setting them afterwards would open each new file a second time.
HANDLE CreateTarget(const wchar_t* path, DWORD attributes) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, attributes, nullptr);
}

// What is at a file entry's path before it is created: a link is refused; a read-only file
// would refuse CREATE_ALWAYS, and so would a hidden or system one unless the new file had
// the same attributes, so those are cleared and the file is replaced like any other.
// *replacing says whether there is a file to replace.
// With a journal, the file in the way is moved aside whole (its attributes with it) and
// the entry is created where nothing is.
bool PrepareOverwrite(const wchar_t* path, bool* replacing, WriteJournal* journal) {
    constexpr DWORD kRefusingOverwrite = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD attributes = GetFileAttributesW(path);
    *replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (*replacing && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    // One the journal could not set aside is overwritten as without a journal (usually a
    // file held open, whose creation then fails and goes to the callback).
    if (journal && journal->BeforeFile(path, *replacing)) *replacing = false;
    if (!*replacing) return true;
    if (attributes & kRefusingOverwrite) SetFileAttributesW(path, attributes & ~kRefusingOverwrite);
    return true;
}

// A file being written: unless it is kept, it is closed and deleted on the way out, so a
// failure never leaves a part of a file behind.
class PartialFile {
public:
    PartialFile(platform::UniqueHandle& file, const wchar_t* path) : file_(file), path_(path) {}
    ~PartialFile() {
        if (kept_) return;
        file_.reset();
        SetFileAttributesW(path_, FILE_ATTRIBUTE_NORMAL);  // it may have been created read-only
        DeleteFileW(path_);
    }
    void Keep() { kept_ = true; }

private:
    platform::UniqueHandle& file_;
    const wchar_t* path_;
    bool kept_ = false;
};

class FolderExtractor {
public:
    FolderExtractor(ArchiveReader& reader, const wchar_t* target, const OnFileExtracted& onExtracted,
                    const OnCreateFileFailed& onCreateFailed, WriteJournal* journal)
        : reader_(reader), db_(reader.Database()), targetLength_(wcslen(target)),
          preparer_(db_, target, journal, journal || (!onExtracted && !onCreateFailed)), onExtracted_(onExtracted),
          onCreateFailed_(onCreateFailed), journal_(journal) {}

    // Entries are written in the archive's order while the preparer makes the next ones
    // ready; a failure takes back what it made ahead, and the current entry's folders. A
    // callback may end the process (a script error does): what is made ahead of it then
    // stays unless a journal records it, so with callbacks and no journal the preparer
    // keeps step with the writer.
    int Run() {
        SRes started = preparer_.Start();
        if (started != SZ_OK) return started;
        while (preparer_.Next(&entry_)) {
            int result = ExtractEntry();
            if (result != kNextEntry) {
                stream_.reset();
                preparer_.Abandon(&entry_);
                return result;
            }
        }
        return FinishFolder();
    }

private:
    int ExtractEntry();
    int Refuse(const wchar_t* why);
    int EnterFolder(UInt32 index);
    int FinishFolder();
    int CopyBytes(HANDLE file, UInt64 size, UInt32* crc);
    int FinishFolderAfter(UInt64 size);
    int WriteFileEntry(UInt32 index, bool replacing);
    int CreateWithAnswer(platform::UniqueHandle& file, DWORD attributes);
    int CannotWrite(DWORD error);

    const wchar_t* Path() const { return entry_.path.c_str(); }
    const wchar_t* Name() const { return Path() + targetLength_ + 1; }

    ArchiveReader& reader_;
    const CSzArEx& db_;
    size_t targetLength_;
    EntryPreparer preparer_;
    const OnFileExtracted& onExtracted_;
    const OnCreateFileFailed& onCreateFailed_;
    WriteJournal* journal_;
    PreparedEntry entry_;  // the entry being written
    // The folder (solid block) whose bytes are being read, and how many are left in it.
    std::optional<FolderStream> stream_;
    UInt32 folder_ = kNoFolder;
    UInt64 folderLeft_ = 0;
};

int FolderExtractor::Refuse(const wchar_t* link) {
    if (link) {
        platform::DebugLine(L"Fun:%s, Description:entry %s meets the link %s, refused!\r\n", kExtract7zToFolder,
                            Name(), link);
    } else {
        platform::DebugLine(L"Fun:%s, Description:entry %s leaves the target folder, refused!\r\n",
                            kExtract7zToFolder, Name());
    }
    return kExtractRefusedEntry;
}

// The bytes of a folder are read in order; entering the next one finishes the last.
int FolderExtractor::EnterFolder(UInt32 index) {
    if (folder_ == index) return kNextEntry;
    int finished = FinishFolder();
    if (finished != kExtractOk) return finished;
    SRes result = CheckFolderCoders(db_, index);
    if (result != SZ_OK) return result;
    stream_.emplace();
    result = stream_->Start(db_, index, reader_.Stream(), reader_.Look());
    if (result != SZ_OK) return result;
    folder_ = index;
    folderLeft_ = SzAr_GetFolderUnpackSize(&db_.db, index);
    return kNextEntry;
}

int FolderExtractor::FinishFolder() {
    if (!stream_) return kExtractOk;
    SRes result = stream_->Finish();
    stream_.reset();
    folder_ = kNoFolder;
    return result;
}

// Hands size bytes of the folder to the file (none written when file is null) and
// computes their CRC.
int FolderExtractor::CopyBytes(HANDLE file, UInt64 size, UInt32* crc) {
    if (size > folderLeft_) return SZ_ERROR_DATA;
    folderLeft_ -= size;
    UInt32 running = CRC_INIT_VAL;
    while (size) {
        const Byte* data = nullptr;
        size_t available = 0;
        SRes result = stream_->Peek(&data, &available);
        if (result != SZ_OK) return result;
        if (available == 0) return SZ_ERROR_DATA;  // the folder ended early
        size_t piece = available < size ? available : static_cast<size_t>(size);
        if (file && !platform::WriteAll(file, data, piece)) return CannotWrite(GetLastError());
        running = CrcUpdate(running, data, piece);
        stream_->Consume(piece);
        size -= piece;
    }
    *crc = CRC_GET_DIGEST(running);
    return kExtractOk;
}

// The last entry of a folder is done only once the decoder has checked the whole folder.
int FolderExtractor::FinishFolderAfter(UInt64 size) {
    if (size == 0 || folderLeft_ != 0) return kExtractOk;
    return FinishFolder();
}

int FolderExtractor::ExtractEntry() {
    switch (entry_.readiness) {
    case EntryReadiness::kOutOfMemory: return kExtractOutOfMemory;
    case EntryReadiness::kOutside: return Refuse(nullptr);
    case EntryReadiness::kLink: return Refuse(entry_.link.c_str());
    default: break;
    }
    const UInt32 index = entry_.index;
    if (SzArEx_IsDir(&db_, index)) return kNextEntry;
    if (SzArEx_GetFileSize(&db_, index) != 0) {
        int entered = EnterFolder(db_.FileToFolder[index]);
        if (entered != kNextEntry) return entered;
    }
    bool replacing = false;
    if (!entry_.file && !PrepareOverwrite(Path(), &replacing, journal_)) return Refuse(Path());
    return WriteFileEntry(index, replacing);
}

// The file that ends an extraction is named, with the system's reason (a full disk, a
// file held open), in the debug output and in the log an administrator reads afterwards.
int FolderExtractor::CannotWrite(DWORD error) {
    platform::NoteWriteError(error);  // a full disk ends the install with its own code
    platform::DebugLine(L"Fun:%s, Description:entry %s cannot be written, error %lu!\r\n", kExtract7zToFolder,
                        Path(), error);
    KT_LOG("{} cannot be written, error {}", platform::WideToAnsi(Path()), error);
    return kExtractFileSystem;
}

// kNextEntry with the file open, kCreateSkip to leave the entry out, or a failure.
int FolderExtractor::CreateWithAnswer(platform::UniqueHandle& file, DWORD attributes) {
    file.reset(CreateTarget(Path(), attributes));
    if (file) return kNextEntry;
    DWORD error = GetLastError();
    if (!onCreateFailed_) return CannotWrite(error);
    int answer = onCreateFailed_(Path(), error);
    if (answer == kCreateSkip) return kCreateSkip;
    if (answer != kCreateRetry) return CannotWrite(error);
    // The callback is asked once per entry; a second failure ends the extraction.
    file.reset(CreateTarget(Path(), attributes));
    return file ? kNextEntry : CannotWrite(GetLastError());
}

// The file is open already when the preparer created it.
int FolderExtractor::WriteFileEntry(UInt32 index, bool replacing) {
    const wchar_t* path = Path();
    UInt64 size = SzArEx_GetFileSize(&db_, index);
    UInt32 crc = 0;
    const DWORD attributes = CreationAttributes(db_, index);
    platform::UniqueHandle& file = entry_.file;
    int created = file ? kNextEntry : CreateWithAnswer(file, attributes);
    if (created == kCreateSkip) {
        // The entry's bytes are still read past, and its folder still checked.
        int skipped = size ? CopyBytes(nullptr, size, &crc) : kExtractOk;
        if (skipped == kExtractOk) skipped = FinishFolderAfter(size);
        return skipped == kExtractOk ? kNextEntry : skipped;
    }
    if (created != kNextEntry) return created;
    PartialFile partial(file, path);
    if (size) {
        int copied = CopyBytes(file.get(), size, &crc);
        if (copied != kExtractOk) return copied;
        if (SzBitWithVals_Check(&db_.CRCs, index) && crc != db_.CRCs.Vals[index]) return SZ_ERROR_CRC;
        int finished = FinishFolderAfter(size);
        if (finished != kExtractOk) return finished;
    }
    if (SzBitWithVals_Check(&db_.MTime, index)) {
        FILETIME time = {db_.MTime.Vals[index].Low, db_.MTime.Vals[index].High};
        SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    if (!CloseHandle(file.release())) return CannotWrite(GetLastError());
    partial.Keep();
    // A replaced file keeps its old attributes under Wine, which applies the new ones only to
    // a file it creates; Windows replaces them. Set them again in that rarer case.
    if (replacing) SetFileAttributesW(path, attributes);
    if (onExtracted_) onExtracted_(path);
    return kNextEntry;
}

}  // namespace

int Extract7zToFolder(ISeekInStream* stream, const wchar_t* targetFolder,
                      const OnFileExtracted& onFileExtracted,
                      const OnCreateFileFailed& onCreateFileFailed, WriteJournal* journal) {
    ArchiveReader reader;
    SRes opened = reader.Open(stream);
    if (opened != SZ_OK) return opened;
    return FolderExtractor(reader, targetFolder, onFileExtracted, onCreateFileFailed, journal).Run();
}

}  // namespace payload
