#include "winget_manifest.h"

#include <bcrypt.h>

#include <cstdio>
#include <filesystem>

#include "install_test_support.h"
#include "platform/text.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace deploytest {
namespace {

// A scalar of a manifest line "key: value" (or "- key: value"), its quotes undone.
std::string Unquote(std::string value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') return value.substr(1, value.size() - 2);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        std::string plain;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\\' && i + 2 < value.size()) ++i;
            plain += value[i];
        }
        return plain;
    }
    return value;
}

std::string Replaced(std::string text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

}  // namespace

Manifest Manifest::Read(const std::wstring& path) {
    Manifest manifest;
    for (std::string line : testsupport::ReadLines(path)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t start = line.find_first_not_of(" -");
        size_t colon = line.find(": ", start);
        if (start == std::string::npos || colon == std::string::npos) continue;
        std::string key = line.substr(start, colon - start), value = Unquote(line.substr(colon + 2));
        manifest.values.emplace(key, value);
        manifest.ordered.emplace_back(key, value);
    }
    return manifest;
}

std::string Manifest::Get(const std::string& key) const {
    auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

std::map<DWORD, std::string> Manifest::ReturnCodes() const {
    std::map<DWORD, std::string> codes;
    for (size_t i = 0; i + 1 < ordered.size(); ++i)
        if (ordered[i].first == "InstallerReturnCode" && ordered[i + 1].first == "ReturnResponse")
            codes[static_cast<DWORD>(std::stoul(ordered[i].second))] = ordered[i + 1].second;
    return codes;
}

std::wstring WingetFile(const std::wstring& installer, const std::wstring& suffix) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(installer).parent_path() / L"winget", error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return entry.path().wstring();
    }
    return L"";
}

Manifest InstallerManifest(const std::wstring& installer) {
    return Manifest::Read(WingetFile(installer, L".installer.yaml"));
}

std::string Response(const Manifest& manifest, DWORD exitCode) {
    const auto codes = manifest.ReturnCodes();
    auto found = codes.find(exitCode);
    return found == codes.end() ? "exit code " + std::to_string(exitCode) + ", not in the manifest" : found->second;
}

std::string Sha256Hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "";
    unsigned char digest[32] = {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    hashed = hashed && BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0) == 0;
    hashed = hashed && BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!hashed) return "";
    std::string hex;
    char pair[3];
    for (unsigned char b : digest) {
        snprintf(pair, sizeof pair, "%02X", b);
        hex += pair;
    }
    return hex;
}

std::wstring WingetCommand(const std::wstring& installer, const Manifest& manifest, const char* mode,
                           const std::wstring& folder, const std::wstring& log) {
    using installtest::Narrow;
    std::string command = "\"" + Narrow(installer) + "\" " + manifest.Get(mode);
    if (!folder.empty()) command += " " + Replaced(manifest.Get("InstallLocation"), "<INSTALLPATH>", Narrow(folder));
    if (!log.empty()) command += " " + Replaced(manifest.Get("Log"), "<LOGPATH>", Narrow(log));
    return platform::Utf8ToWide(command);
}

}  // namespace deploytest
