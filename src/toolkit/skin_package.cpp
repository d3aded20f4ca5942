// Reads the skin package with libzip from a private copy of its bytes.
#include "toolkit/skin_package.h"

#include <zip.h>

#include <mutex>

#include "platform/text.h"

namespace toolkit {

struct SkinPackage::Archive {
    std::vector<std::uint8_t> bytes;
    zip_t* zip = nullptr;
    std::mutex lock;  // a zip_t must not be used by two threads at once
    ~Archive() { if (zip) zip_discard(zip); }
};

namespace {

std::wstring ZipErrorText(zip_error_t* error) {
    return platform::Utf8ToWide(zip_error_strerror(error));
}

}  // namespace

SkinPackage::SkinPackage(std::unique_ptr<Archive> archive) : archive_(std::move(archive)) {}
SkinPackage::~SkinPackage() = default;

std::shared_ptr<const SkinPackage> SkinPackage::FromMemory(const void* data, std::size_t size,
                                                           std::wstring* error) {
    if (!data || size == 0) {
        if (error) *error = L"the skin package is empty";
        return nullptr;
    }
    auto archive = std::make_unique<Archive>();
    auto begin = static_cast<const std::uint8_t*>(data);
    archive->bytes.assign(begin, begin + size);

    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* source = zip_source_buffer_create(archive->bytes.data(), archive->bytes.size(), 0, &zerr);
    if (!source) {
        if (error) *error = L"the skin package cannot be read: " + ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        return nullptr;
    }
    // ZIP_CHECKCONS compares the central directory with the local headers, so a truncated
    // or patched archive is refused here rather than half-read later.
    archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!archive->zip) {
        zip_source_free(source);
        if (error) *error = L"the skin package is not a readable ZIP archive: " + ZipErrorText(&zerr);
        zip_error_fini(&zerr);
        return nullptr;
    }
    zip_error_fini(&zerr);
    return std::shared_ptr<const SkinPackage>(new SkinPackage(std::move(archive)));
}

bool SkinPackage::Contains(const std::string& path) const {
    std::lock_guard<std::mutex> hold(archive_->lock);
    return zip_name_locate(archive_->zip, path.c_str(), 0) >= 0;
}

bool SkinPackage::Read(const std::string& path, std::vector<std::uint8_t>& out, std::wstring* error,
                       std::size_t maxBytes) const {
    out.clear();
    std::wstring name = platform::Utf8ToWide(path);
    auto fail = [&](const std::wstring& why) {
        if (error) *error = L"\"" + name + L"\" " + why;
        out.clear();
        return false;
    };
    std::lock_guard<std::mutex> hold(archive_->lock);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive_->zip, path.c_str(), 0, &st) != 0) return fail(L"is not in the skin package");
    if ((st.valid & ZIP_STAT_SIZE) && st.size > maxBytes) return fail(L"inflates to more than the limit");
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return fail(L"is encrypted");
    zip_file_t* file = zip_fopen(archive_->zip, path.c_str(), 0);
    if (!file) return fail(L"cannot be opened: " + ZipErrorText(zip_get_error(archive_->zip)));
    // The declared size comes from the archive and may lie: read no more than the cap
    // whatever it says, and refuse an entry that goes on beyond it.
    std::size_t declared = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::size_t>(st.size) : 0;
    out.reserve(declared);
    std::uint8_t chunk[64 * 1024];
    bool ok = true;
    std::wstring why;
    for (;;) {
        zip_int64_t n = zip_fread(file, chunk, sizeof chunk);
        if (n < 0) { ok = false; why = L"is damaged: " + ZipErrorText(zip_file_get_error(file)); break; }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > maxBytes) { ok = false; why = L"inflates to more than the limit"; break; }
        out.insert(out.end(), chunk, chunk + n);
    }
    zip_fclose(file);
    if (!ok) return fail(why);
    return true;
}

}  // namespace toolkit
