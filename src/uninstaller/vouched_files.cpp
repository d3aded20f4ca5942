#include "uninstaller/vouched_files.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform/long_paths.h"
#include "platform/unique_resource.h"

namespace uninstall {
namespace {

constexpr LONGLONG kLargestFile = 64 * 1024 * 1024;

struct AlgorithmTraits {
    static BCRYPT_ALG_HANDLE Invalid() { return nullptr; }
    static bool IsValid(BCRYPT_ALG_HANDLE handle) { return handle != nullptr; }
    static void Close(BCRYPT_ALG_HANDLE handle) { BCryptCloseAlgorithmProvider(handle, 0); }
};
struct HashTraits {
    static BCRYPT_HASH_HANDLE Invalid() { return nullptr; }
    static bool IsValid(BCRYPT_HASH_HANDLE handle) { return handle != nullptr; }
    static void Close(BCRYPT_HASH_HANDLE handle) { BCryptDestroyHash(handle); }
};

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

bool ParseDigest(const std::wstring& text, size_t at, Sha256& digest) {
    for (size_t i = 0; i < digest.size(); ++i) {
        int high = HexDigit(text[at + 2 * i]), low = HexDigit(text[at + 2 * i + 1]);
        if (high < 0 || low < 0) return false;
        digest[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

void AppendDigest(const Sha256& digest, std::wstring& text) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    for (unsigned char byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
}

}  // namespace

bool HashSha256(std::string_view bytes, Sha256& digest) {
    BCRYPT_ALG_HANDLE rawAlgorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&rawAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
    platform::UniqueResource<BCRYPT_ALG_HANDLE, AlgorithmTraits> algorithm(rawAlgorithm);
    BCRYPT_HASH_HANDLE rawHash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), &rawHash, nullptr, 0, nullptr, 0, 0))) return false;
    platform::UniqueResource<BCRYPT_HASH_HANDLE, HashTraits> hash(rawHash);
    // BCryptHashData takes at most a ULONG at a time.
    for (size_t at = 0; at < bytes.size();) {
        ULONG piece = static_cast<ULONG>(std::min<size_t>(bytes.size() - at, 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at));
        if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), data, piece, 0))) return false;
        at += piece;
    }
    return BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0));
}

bool HashMatches(std::string_view bytes, const Sha256& digest) {
    Sha256 actual{};
    return HashSha256(bytes, actual) && actual == digest;
}

std::wstring FormatVouched(const VouchedFiles& vouched) {
    std::wstring text;
    AppendDigest(vouched.program, text);
    text += L'.';
    AppendDigest(vouched.settings, text);
    text += L'.';
    AppendDigest(vouched.script, text);
    return text;
}

bool ParseVouched(const std::wstring& text, VouchedFiles& vouched) {
    constexpr size_t kDigits = 2 * sizeof(Sha256);
    if (text.size() != 3 * kDigits + 2 || text[kDigits] != L'.' || text[2 * kDigits + 1] != L'.') return false;
    return ParseDigest(text, 0, vouched.program) && ParseDigest(text, kDigits + 1, vouched.settings) &&
           ParseDigest(text, 2 * kDigits + 2, vouched.script);
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
    HANDLE raw = CreateFileW(platform::ExtendedLengthPath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                             nullptr);
    platform::UniqueHandle file(raw == INVALID_HANDLE_VALUE ? nullptr : raw);
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kLargestFile) return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    return ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size();
}

}  // namespace uninstall
