// Unpacks a 7z archive, read through a seekable source, into a folder.
#pragma once

#include <cstdint>
#include <functional>

#include "payload/seek_stream.h"
#include "payload/write_journal.h"

namespace payload {

// Called with the full path of a file once it is written completely.
using OnFileExtracted = std::function<void(const wchar_t* path)>;
// Called with the full path and the Win32 error when a file cannot be created; answers
// kCreateRetry, kCreateSkip or anything else to stop.
using OnCreateFileFailed = std::function<int(const wchar_t* path, uint32_t error)>;

constexpr int kCreateRetry = 0;
constexpr int kCreateSkip = 1;

// Results besides the decoder's own codes (1 data, 3 CRC, 4 method, 6 end of input,
// 8 read, 17 not an archive, ...).
constexpr int kExtractOk = SZ_OK;
constexpr int kExtractOutOfMemory = SZ_ERROR_MEM;     // 2: decoder or path buffer
constexpr int kExtractFileSystem = SZ_ERROR_FAIL;     // 11: create, write, close, or a stop
// 16, the decoder's "archive is unacceptable" code: an entry whose name would reach outside
// the target folder (see IsEntryNameContained), or whose path meets a junction or symbolic
// link already inside the target, is refused before anything is created through it, and
// the extraction ends there; entries before it stay.
constexpr int kExtractRefusedEntry = SZ_ERROR_ARCHIVE;

// stream must be positioned at the start of the archive; targetFolder must exist and has
// no trailing backslash. Either callback may be empty. Files are written as their bytes
// are decoded; a file that a failure interrupts (damaged data, a CRC mismatch, a write
// error) is deleted, and entries written completely before it stay in place. The first
// failure's code is returned. A journal, when given, hears of each folder and file before it
// is made, and moves a file in the way aside instead of having it overwritten.
int Extract7zToFolder(ISeekInStream* stream, const wchar_t* targetFolder,
                      const OnFileExtracted& onFileExtracted,
                      const OnCreateFileFailed& onCreateFileFailed, WriteJournal* journal = nullptr);

}  // namespace payload
