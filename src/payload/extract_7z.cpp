// Unpacks a 7z archive, read through a seekable source, into a folder.
#include "payload/extract_7z.h"

#include <cstdlib>
#include <cstring>

#include "payload/archive_reader.h"
#include "payload/entry_name.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/unique_resource.h"

namespace payload {

namespace {

// ExtractEntry's answer when the loop goes on with the next entry.
constexpr int kNextEntry = -1;

// Target folder + "\" + entry name; grows only for a name longer than any before it.
class PathBuffer {
public:
    ~PathBuffer() { free(data_); }
    bool Reserve(size_t units) {
        if (units <= capacity_) return true;
        wchar_t* grown = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
        if (!grown) return false;
        free(data_);
        data_ = grown;
        capacity_ = units;
        return true;
    }
    wchar_t* Data() { return data_; }

private:
    wchar_t* data_ = nullptr;
    size_t capacity_ = 0;
};

HANDLE CreateTarget(const wchar_t* path) {
    return CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An existing read-only file would refuse CREATE_ALWAYS; it is replaced like any other.
void ClearReadOnly(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

class FolderExtractor {
public:
    FolderExtractor(ArchiveReader& reader, const wchar_t* target, const OnFileExtracted& onExtracted,
                    const OnCreateFileFailed& onCreateFailed)
        : reader_(reader), db_(reader.Database()), target_(target), targetLength_(wcslen(target)),
          onExtracted_(onExtracted), onCreateFailed_(onCreateFailed) {}

    int Run() {
        for (UInt32 i = 0; i < db_.NumFiles; ++i) {
            int result = ExtractEntry(i);
            if (result != kNextEntry) return result;
        }
        return kExtractOk;
    }

private:
    int ExtractEntry(UInt32 index);
    bool BuildPath(UInt32 index);
    void CreateParentFolders();
    int WriteFileEntry(UInt32 index, const Byte* data, size_t size);
    int CreateWithAnswer(platform::UniqueHandle& file);

    const wchar_t* Name() { return path_.Data() + targetLength_ + 1; }

    ArchiveReader& reader_;
    const CSzArEx& db_;
    const wchar_t* target_;
    size_t targetLength_;
    const OnFileExtracted& onExtracted_;
    const OnCreateFileFailed& onCreateFailed_;
    PathBuffer path_;
};

bool FolderExtractor::BuildPath(UInt32 index) {
    size_t nameUnits = SzArEx_GetFileNameUtf16(&db_, index, nullptr);  // with its terminator
    if (!path_.Reserve(targetLength_ + nameUnits + 2)) return false;
    wchar_t* path = path_.Data();
    memcpy(path, target_, targetLength_ * sizeof(wchar_t));
    path[targetLength_] = L'\\';
    static_assert(sizeof(wchar_t) == sizeof(UInt16), "entry names are UTF-16");
    SzArEx_GetFileNameUtf16(&db_, index, reinterpret_cast<UInt16*>(path + targetLength_ + 1));
    return true;
}

// Creates every parent folder of the entry and leaves '\' separators behind.
void FolderExtractor::CreateParentFolders() {
    for (wchar_t* c = path_.Data() + targetLength_ + 1; *c; ++c) {
        if (*c != L'/') continue;
        *c = 0;
        CreateDirectoryW(path_.Data(), nullptr);
        *c = L'\\';
    }
}

int FolderExtractor::ExtractEntry(UInt32 index) {
    if (!BuildPath(index)) return kExtractOutOfMemory;
    if (!IsEntryNameContained(Name())) {
        platform::DebugLine(L"Fun:%s, Description:entry %s leaves the target folder, refused!\r\n",
                            L"Extract7zToFolder", Name());
        return kExtractRefusedEntry;
    }
    bool isDirectory = SzArEx_IsDir(&db_, index);
    const Byte* data = nullptr;
    size_t size = 0;
    if (!isDirectory) {
        SRes result = reader_.Extract(index, &data, &size);
        if (result != SZ_OK) return result;
    }
    CreateParentFolders();
    if (isDirectory) {
        CreateDirectoryW(path_.Data(), nullptr);
        return kNextEntry;
    }
    return WriteFileEntry(index, data, size);
}

// kNextEntry with the file open, kCreateSkip to leave the entry out, or a failure.
int FolderExtractor::CreateWithAnswer(platform::UniqueHandle& file) {
    file.reset(CreateTarget(path_.Data()));
    if (file) return kNextEntry;
    DWORD error = GetLastError();
    if (!onCreateFailed_) return kExtractFileSystem;
    int answer = onCreateFailed_(path_.Data(), error);
    if (answer == kCreateSkip) return kCreateSkip;
    if (answer != kCreateRetry) return kExtractFileSystem;
    // The callback is asked once per entry; a second failure ends the extraction.
    file.reset(CreateTarget(path_.Data()));
    return file ? kNextEntry : kExtractFileSystem;
}

int FolderExtractor::WriteFileEntry(UInt32 index, const Byte* data, size_t size) {
    const wchar_t* path = path_.Data();
    ClearReadOnly(path);
    platform::UniqueHandle file;
    int created = CreateWithAnswer(file);
    if (created == kCreateSkip) return kNextEntry;
    if (created != kNextEntry) return created;
    // The block stays in memory, so it goes to the file in large pieces.
    if (!platform::WriteAll(file.get(), data, size)) return kExtractFileSystem;
    if (SzBitWithVals_Check(&db_.MTime, index)) {
        FILETIME time = {db_.MTime.Vals[index].Low, db_.MTime.Vals[index].High};
        SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    if (!CloseHandle(file.release())) return kExtractFileSystem;
    if (SzBitWithVals_Check(&db_.Attribs, index)) SetFileAttributesW(path, db_.Attribs.Vals[index]);
    if (onExtracted_) onExtracted_(path);
    return kNextEntry;
}

}  // namespace

int Extract7zToFolder(ISeekInStream* stream, const wchar_t* targetFolder,
                      const OnFileExtracted& onFileExtracted,
                      const OnCreateFileFailed& onCreateFileFailed) {
    ArchiveReader reader;
    SRes opened = reader.Open(stream);
    if (opened != SZ_OK) return opened;
    return FolderExtractor(reader, targetFolder, onFileExtracted, onCreateFileFailed).Run();
}

}  // namespace payload
