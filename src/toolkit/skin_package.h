// The skin package: a ZIP archive held in memory (the program's "ZIP" resource, or any
// buffer), read entry by entry. Entries are inflated with a size cap, so a hand-edited or
// damaged package can never make the program allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace toolkit {

class SkinPackage {
public:
    // No single entry (a layout, a font file, an image) may inflate to more than this.
    static constexpr std::size_t kMaxEntryBytes = 32u * 1024u * 1024u;

    // Opens the archive from a copy of the bytes (the caller's buffer may go away). Returns
    // null and a reason in *error when the bytes are not a readable ZIP archive.
    static std::shared_ptr<const SkinPackage> FromMemory(const void* data, std::size_t size,
                                                         std::wstring* error);
    ~SkinPackage();
    SkinPackage(const SkinPackage&) = delete;
    SkinPackage& operator=(const SkinPackage&) = delete;

    // Whether the archive has an entry of this path ("/" separated, relative to the root).
    bool Contains(const std::string& path) const;
    // Reads one entry whole. False, with a reason in *error, when it is missing, encrypted,
    // damaged, or larger than maxBytes once inflated.
    bool Read(const std::string& path, std::vector<std::uint8_t>& out, std::wstring* error,
              std::size_t maxBytes = kMaxEntryBytes) const;

private:
    struct Archive;
    explicit SkinPackage(std::unique_ptr<Archive> archive);
    std::unique_ptr<Archive> archive_;
};

}  // namespace toolkit
