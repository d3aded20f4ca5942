// Scratch folders, file trees, debug-line capture and archive helpers for the payload tests.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "payload/extract_7z.h"
#include "test_files.h"

namespace payloadtest {

// A file made at build time (tests/payload/make_archives.sh), as a Wine path.
std::wstring DataPath(const std::wstring& name);

std::string ReadBytes(const std::wstring& path);
bool WriteBytes(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);

// Deletes a folder with everything in it, read-only files included.
void RemoveTree(const std::wstring& folder);

// A new empty folder in the temporary folder, removed with its contents at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    // Creates (if needed) and returns Path() + "\" + name.
    std::wstring Folder(const std::wstring& name) const;

private:
    std::wstring path_;
};

// Relative path ('\' separators) -> contents; folders appear as "name\" with no contents.
using Tree = std::map<std::wstring, std::string>;
Tree ReadTree(const std::wstring& folder);
// The input tree the basic archives were made from.
Tree BasicTree();

// Collects the debug lines written while it lives.
class DebugLineCapture {
public:
    DebugLineCapture();
    ~DebugLineCapture();
    std::vector<std::wstring> Lines();
    bool Has(const std::wstring& line);

private:
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

int ExtractFile(const std::wstring& archive, const std::wstring& target,
                const payload::OnFileExtracted& onExtracted = nullptr,
                const payload::OnCreateFileFailed& onCreateFailed = nullptr);
int ExtractBytes(const std::string& archive, const std::wstring& target,
                 const payload::OnFileExtracted& onExtracted = nullptr,
                 const payload::OnCreateFileFailed& onCreateFailed = nullptr);

// Names of the file entries (not folders) in archive order, with '/' separators.
std::vector<std::wstring> FileEntryNames(const std::string& archive);

// Rewrites a stored name of an archive with an uncompressed header to another of the same
// length, and fixes the header checksums so that only the name differs.
std::string RenameEntry(std::string archive, const std::wstring& from, const std::wstring& to);

// Links as a user could plant them (see test_files.h).
using testsupport::PlantLink;

// Holds a file open without sharing, so that creating it fails with a sharing violation.
class FileBlocker {
public:
    explicit FileBlocker(const std::wstring& path);
    ~FileBlocker() { Release(); }
    FileBlocker(const FileBlocker&) = delete;
    FileBlocker& operator=(const FileBlocker&) = delete;
    bool Held() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Release();

private:
    HANDLE handle_;
};

}  // namespace payloadtest
