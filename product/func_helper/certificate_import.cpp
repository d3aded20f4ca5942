// Certificate import with crypt32: read the file, decode PEM when it is text, add to "Root".
#include "certificate_import.h"

#include <windows.h>
#include <wincrypt.h>

#include <string>

#include "platform/unique_resource.h"

namespace funchelper {

namespace {

// Turns a certificate file into DER bytes and adds them to the current user's "Root" store.
// ReadSmallFile loads the whole file within a size limit, ToDer decodes it if it holds a PEM
// header, and ImportRootCertificate opens the store only when both succeeded. CloseStore lets
// UniqueCertStore release the store on each return path.
void CloseStore(HCERTSTORE store) { CertCloseStore(store, 0); }
using UniqueCertStore =
    platform::UniqueResource<HCERTSTORE, platform::traits::Simple<HCERTSTORE, nullptr, CloseStore>>;

// A certificate is a few kilobytes; anything far larger is not one.
constexpr DWORD kMaxFileBytes = 1 << 20;

bool ReadSmallFile(const std::wstring& path, std::string& bytes) {
    platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    // Empty files fail here, and the limit of 1048576 bytes, itself still accepted, keeps the
    // later casts to DWORD lossless.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 || size.QuadPart > kMaxFileBytes) return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read counts as failure, so a partly filled buffer never reaches the decoder.
    return ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
}

// PEM text to DER bytes; DER input is returned as it is.
bool ToDer(const std::string& file, std::string& der) {
    if (file.find("-----BEGIN") == std::string::npos) {
        der = file;
        return true;
    }
    DWORD size = 0;
    // The first call has no output buffer and only reports the decoded size; the second one,
    // below, fills a buffer of that size.
    if (!CryptStringToBinaryA(file.data(), static_cast<DWORD>(file.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
        return false;
    der.resize(size);
    return CryptStringToBinaryA(file.data(), static_cast<DWORD>(file.size()), CRYPT_STRING_BASE64HEADER,
                                reinterpret_cast<BYTE*>(der.data()), &size, nullptr, nullptr) != FALSE;
}

}  // namespace

bool ImportRootCertificate(const std::wstring& path) {
    std::string file, der;
    if (!ReadSmallFile(path, file) || !ToDer(file, der)) return false;
    UniqueCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root"));
    if (!store) return false;
    // The encoded bytes are parsed here, so a file that is neither PEM nor a valid certificate
    // fails at this call.
    return CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                            reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()),
                                            CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
}

}  // namespace funchelper
