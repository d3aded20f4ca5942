// A stored "_7Z" resource read from the executable's file instead of its mapped image.
#include "payload/image_file_in_stream.h"

#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/long_paths.h"

namespace payload {

namespace {

// Bytes compared between the file and the loaded resource at each end before the file is used.
constexpr uint32_t kCheckedBytes = 4096;

// The module whose image holds the address, and the address's offset in that module's
// file; false when no section of the image holds all of [data, data + size) in the file.
bool FileOffsetOf(const uint8_t* data, uint32_t size, HMODULE* module, uint64_t* offset) {
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(data), module)) {
        return false;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(*module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return false;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    uint64_t rva = static_cast<uint64_t>(data - base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        uint64_t begin = section->VirtualAddress;
        uint64_t inFile = section->SizeOfRawData;
        if (rva >= begin && rva + size <= begin + inFile) {
            *offset = section->PointerToRawData + (rva - begin);
            return true;
        }
    }
    return false;
}

// The file the image at base is mapped from, by the name it has now (Windows names a file
// object by asking the file system, so a renamed file answers with its new name), as a
// drive path; empty when it cannot be told.
std::wstring MappedFilePath(HMODULE base) {
    std::wstring device(32768, L'\0');
    DWORD length = GetMappedFileNameW(GetCurrentProcess(), base, device.data(), static_cast<DWORD>(device.size()));
    if (length == 0 || length >= device.size()) return std::wstring();
    device.resize(length);
    if (device.compare(0, 4, L"\\??\\") == 0) return device.substr(4);  // Wine names it by its drive
    wchar_t drive[] = L"A:";
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        drive[0] = letter;
        wchar_t target[MAX_PATH] = {};
        if (!QueryDosDeviceW(drive, target, MAX_PATH)) continue;
        size_t prefix = wcslen(target);
        if (prefix > 0 && device.compare(0, prefix, target) == 0 && device.size() > prefix && device[prefix] == L'\\')
            return drive + device.substr(prefix);
    }
    return std::wstring();
}

// The drive path of an open file by the name it has now, without the "\\?\" prefix.
std::wstring OpenFilePath(HANDLE file) {
    std::wstring path = platform::AskWhole([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file, buffer, size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    if (path.empty()) return path;
    if (path.compare(0, 4, L"\\\\?\\") == 0) path.erase(0, 4);
    return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The image's own file, opened so that nobody may write, rename or delete it while it is
// open, and shown to be the one the image is mapped from: the module's path may by now name
// another file (a running program's file can be renamed and another put in its place).
// Windows names a mapped file by asking the file system, so the name it gives is the image
// file's present one; once a handle forbids renaming, that name equal to the handle's own
// present name means one file, as two files never share a name at once. Wine gives the name
// the image was loaded by instead, which a planted file may have taken over; a planted file
// can be opened for writing, though, and a running image cannot, which the last step checks.
platform::UniqueHandle OpenMappedFile(HMODULE module) {
    std::wstring mapped = MappedFilePath(module);
    if (mapped.empty()) return platform::UniqueHandle();
    const std::wstring path = platform::ExtendedLengthPath(mapped);
    // Writers allowed for a moment, so that the probe below meets only the image's own rule.
    platform::UniqueHandle pinned(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (!pinned) return platform::UniqueHandle();
    if (!SamePath(OpenFilePath(pinned.get()), MappedFilePath(module))) return platform::UniqueHandle();
    platform::UniqueHandle writer(CreateFileW(path.c_str(), FILE_WRITE_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (writer) return platform::UniqueHandle();  // an ordinary file, no running image
    // From here on nobody may write it either (this fails while a writer holds it open).
    return platform::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

}  // namespace

ImageFileInStream::ImageFileInStream() : vt_{&ImageFileInStream::Read, &ImageFileInStream::Seek} {}

ImageFileInStream* ImageFileInStream::From(ISeekInStreamPtr p) {
    static_assert(std::is_standard_layout<ImageFileInStream>::value, "vtable must sit at offset 0");
    return reinterpret_cast<ImageFileInStream*>(const_cast<ISeekInStream*>(p));
}

bool ImageFileInStream::Open(const ResourceBytes& resource) {
    if (resource.size < 2) return false;
    HMODULE module = nullptr;
    if (!FileOffsetOf(resource.data, resource.size, &module, &start_)) return false;
    // Not proven the image's own (or held open for writing by someone else): the resource
    // is read in memory instead.
    file_ = OpenMappedFile(module);
    if (!file_) return false;
    size_ = resource.size;
    // The same bytes at both ends, or the image is not what the file holds (a check of the
    // section table's arithmetic; the file's identity is proven above).
    uint32_t checked = size_ < kCheckedBytes ? size_ : kCheckedBytes;
    std::vector<uint8_t> piece(checked);
    for (uint32_t at : {0u, size_ - checked}) {
        DWORD got = 0;
        if (!ReadAt(at, piece.data(), checked, &got) || got != checked ||
            memcmp(piece.data(), resource.data + at, checked) != 0) {
            file_.reset();
            return false;
        }
    }
    head_[0] = resource.data[1];
    head_[1] = resource.data[0];
    position_ = 0;
    return true;
}

bool ImageFileInStream::ReadAt(uint64_t position, void* buffer, DWORD size, DWORD* got) const {
    OVERLAPPED at = {};
    uint64_t offset = start_ + position;
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ReadFile(file_.get(), buffer, size, got, &at) != FALSE;
}

SRes ImageFileInStream::Read(ISeekInStreamPtr p, void* buffer, size_t* size) {
    ImageFileInStream* self = From(p);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t available = self->size_ - self->position_;
    size_t wanted = *size < available ? *size : available;
    size_t done = 0;
    while (done < wanted) {
        size_t left = wanted - done;
        DWORD piece = left < kMaxIoPiece ? static_cast<DWORD>(left) : kMaxIoPiece;
        DWORD got = 0;
        if (!self->ReadAt(self->position_ + done, out + done, piece, &got)) {
            *size = 0;
            return SZ_ERROR_READ;
        }
        if (got == 0) break;  // the file ends early: the decoder sees a short read
        done += got;
    }
    PutHeadBytesBack(out, self->position_, done, self->head_);
    self->position_ += static_cast<uint32_t>(done);
    *size = done;
    return SZ_OK;
}

SRes ImageFileInStream::Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
    ImageFileInStream* self = From(p);
    return SeekWithin(self->size_, self->position_, offset, origin);
}

}  // namespace payload
