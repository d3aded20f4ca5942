#include "prefix_snapshot.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/text.h"
#include "platform/unique_resource.h"

namespace snapshot {
namespace {

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty() || path.size() < folder.size()) return false;
    if (_wcsnicmp(path.c_str(), folder.c_str(), folder.size()) != 0) return false;
    return path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\';
}

bool Skipped(const std::wstring& path, const std::vector<std::wstring>& skip) {
    for (const std::wstring& folder : skip)
        if (StartsWithFolder(path, folder)) return true;
    return false;
}

std::string Hex(const BYTE* data, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (DWORD i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

void AddFiles(const std::wstring& folder, const Options& options, Snapshot& out) {
    WIN32_FIND_DATAW entry;
    platform::UniqueFindHandle search(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!search) return;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder + name;
        if (Skipped(path, options.skipFolders)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out["dir " + platform::WideToUtf8(path)] = "";
            // A link to a folder is listed, never followed.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) AddFiles(path + L"\\", options, out);
        } else {
            ULONGLONG size = (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            ULONGLONG time = (static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                             entry.ftLastWriteTime.dwLowDateTime;
            out["file " + platform::WideToUtf8(path)] = std::to_string(size) + " " + std::to_string(time);
        }
    } while (FindNextFileW(search.get(), &entry));
}

void AddKey(HKEY root, const std::wstring& name, const std::wstring& subkey, const Options& options, Snapshot& out) {
    std::wstring path = subkey.empty() ? name : name + L"\\" + subkey;
    if (Skipped(path, options.skipKeys)) return;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw) != ERROR_SUCCESS) return;
    platform::UniqueHKey key(raw);
    out["key " + platform::WideToUtf8(path)] = "";
    std::vector<wchar_t> valueName(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(valueName.size());
        DWORD type = 0, size = static_cast<DWORD>(data.size());
        LONG status = RegEnumValueW(key.get(), i, valueName.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            data.resize(size + 2);
            --i;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        std::wstring valuePath = path + L"\\\\" + std::wstring(valueName.data(), nameLength);
        if (Skipped(valuePath, options.skipKeys)) continue;
        out["value " + platform::WideToUtf8(valuePath)] = std::to_string(type) + ":" + Hex(data.data(), size);
    }
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t child[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(child, length);
    }
    for (const std::wstring& child : children)
        AddKey(root, name, subkey.empty() ? child : subkey + L"\\" + child, options, out);
}

void AddServices(Snapshot& out) {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager) return;
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                          nullptr, 0, &needed, &count, &resume, nullptr);
    std::vector<BYTE> buffer(needed + 1024);
    resume = 0;
    if (!EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32 | SERVICE_DRIVER, SERVICE_STATE_ALL,
                               buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr))
        return;
    auto* services = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) out["service " + platform::WideToUtf8(services[i].lpServiceName)] = "";
}

}  // namespace

Snapshot Take(const Options& options) {
    Snapshot out;
    std::wstring drive = options.drive;
    if (!drive.empty() && drive.back() != L'\\') drive += L'\\';
    AddFiles(drive, options, out);
    AddKey(HKEY_LOCAL_MACHINE, L"HKLM", L"", options, out);
    AddKey(HKEY_CURRENT_USER, L"HKCU", L"", options, out);
    AddServices(out);
    return out;
}

std::vector<std::string> Difference(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> lines;
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        if (a == after.end() || (b != before.end() && b->first < a->first)) {
            lines.push_back("- " + b->first);
            ++b;
        } else if (b == before.end() || a->first < b->first) {
            lines.push_back("+ " + a->first);
            ++a;
        } else {
            if (a->second != b->second) lines.push_back("~ " + a->first);
            ++a;
            ++b;
        }
    }
    return lines;
}

bool Write(const Snapshot& snapshot, const std::wstring& path) {
    std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
    for (const auto& [entry, data] : snapshot) file << entry << '\t' << data << '\n';
    return static_cast<bool>(file);
}

Snapshot Read(const std::wstring& path) {
    Snapshot snapshot;
    std::ifstream file(path.c_str(), std::ios::binary);
    for (std::string line; std::getline(file, line);) {
        size_t tab = line.rfind('\t');
        if (tab != std::string::npos) snapshot[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return snapshot;
}

}  // namespace snapshot
