// Scratch folders, file trees, debug-line capture and archive helpers for the payload tests.
#include "payload_test_support.h"

#include <cstring>

#include <7zCrc.h>

#include "payload/archive_reader.h"
#include "payload/file_in_stream.h"
#include "payload/memory_in_stream.h"
#include "payload_test_data.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/unique_resource.h"

namespace payloadtest {

std::wstring DataPath(const std::wstring& name) { return std::wstring(PAYLOAD_TEST_DATA) + L"\\" + name; }

std::string ReadBytes(const std::wstring& path) {
    platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    if (!file) return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    platform::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::wstring& folder) {
    platform::ForEachDirectoryEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) {
        std::wstring path = folder + L"\\" + found.cFileName;
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
        else DeleteFileW(path.c_str());
    });
    RemoveDirectoryW(folder.c_str());
}

ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static unsigned counter = 0;
    for (;;) {
        path_ = std::wstring(temp) + L"payload-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

std::wstring ScratchFolder::Folder(const std::wstring& name) const {
    std::wstring path = path_ + L"\\" + name;
    CreateDirectoryW(path.c_str(), nullptr);
    return path;
}

namespace {
void ReadTreeInto(const std::wstring& root, const std::wstring& relative, Tree& tree) {
    std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    platform::ForEachDirectoryEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& found) {
        std::wstring name = found.cFileName;
        std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree[path + L"\\"] = std::string();
            ReadTreeInto(root, path, tree);
        } else {
            tree[path] = ReadBytes(root + L"\\" + path);
        }
    });
}
}  // namespace

Tree ReadTree(const std::wstring& folder) {
    Tree tree;
    ReadTreeInto(folder, std::wstring(), tree);
    return tree;
}

Tree BasicTree() { return ReadTree(DataPath(L"in\\basic")); }

DebugLineCapture::DebugLineCapture() {
    platform::SetDebugLineObserver([this](const std::wstring& line) {
        std::lock_guard<std::mutex> guard(lock_);
        lines_.push_back(line);
    });
}

DebugLineCapture::~DebugLineCapture() { platform::SetDebugLineObserver(nullptr); }

std::vector<std::wstring> DebugLineCapture::Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
}

bool DebugLineCapture::Has(const std::wstring& line) {
    for (const std::wstring& l : Lines()) {
        if (l == line) return true;
    }
    return false;
}

int ExtractFile(const std::wstring& archive, const std::wstring& target, const payload::OnFileExtracted& onExtracted,
                const payload::OnCreateFileFailed& onCreateFailed) {
    platform::UniqueHandle file(CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return -1;
    payload::FileInStream stream(file.get());
    return payload::Extract7zToFolder(stream.Stream(), target.c_str(), onExtracted, onCreateFailed);
}

int ExtractBytes(const std::string& archive, const std::wstring& target, const payload::OnFileExtracted& onExtracted,
                 const payload::OnCreateFileFailed& onCreateFailed) {
    payload::MemoryInStream stream(reinterpret_cast<const uint8_t*>(archive.data()),
                                   static_cast<uint32_t>(archive.size()));
    return payload::Extract7zToFolder(stream.Stream(), target.c_str(), onExtracted, onCreateFailed);
}

std::vector<std::wstring> FileEntryNames(const std::string& archive) {
    payload::MemoryInStream stream(reinterpret_cast<const uint8_t*>(archive.data()),
                                   static_cast<uint32_t>(archive.size()));
    payload::ArchiveReader reader;
    std::vector<std::wstring> names;
    if (reader.Open(stream.Stream()) != SZ_OK) return names;
    const CSzArEx& db = reader.Database();
    for (UInt32 i = 0; i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i)) continue;
        std::wstring name(SzArEx_GetFileNameUtf16(&db, i, nullptr), L'\0');
        SzArEx_GetFileNameUtf16(&db, i, reinterpret_cast<UInt16*>(&name[0]));
        name.resize(name.size() - 1);
        names.push_back(name);
    }
    return names;
}

namespace {
uint64_t Le64(const std::string& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}
void PutLe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
}  // namespace

std::string RenameEntry(std::string archive, const std::wstring& from, const std::wstring& to) {
    if (from.size() != to.size()) return std::string();
    std::string fromBytes(reinterpret_cast<const char*>(from.data()), from.size() * 2);
    std::string toBytes(reinterpret_cast<const char*>(to.data()), to.size() * 2);
    size_t at = archive.find(fromBytes);
    if (at == std::string::npos) return std::string();
    archive.replace(at, toBytes.size(), toBytes);
    CrcGenerateTable();
    size_t headerStart = 32 + static_cast<size_t>(Le64(archive, 12));
    size_t headerSize = static_cast<size_t>(Le64(archive, 20));
    PutLe32(archive, 28, CrcCalc(archive.data() + headerStart, headerSize));
    PutLe32(archive, 8, CrcCalc(archive.data() + 12, 20));
    return archive;
}

FileBlocker::FileBlocker(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr)) {}

void FileBlocker::Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace payloadtest
