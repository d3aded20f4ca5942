#include "prefix_snapshot.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/privileges.h"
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

// A key and everything below it as the registry itself writes it out (RegSaveKeyW: one call
// instead of one per key and value, which under Wine takes a minute for a prefix's 35000
// entries): Wine's text form, "[key] <time>" headers relative to the saved key,
// followed by "name"=data lines, long data continued on lines after a trailing backslash.
// Times and other "#" lines are left out: they change when nothing else does. False when
// the key cannot be saved.
bool AddSavedKey(HKEY key, const std::wstring& keyPath, const Options& options, Snapshot& out) {
    wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    if (!GetTempFileNameW(folder, L"hiv", 0, file)) return false;
    DeleteFileW(file);  // RegSaveKeyW makes the file and refuses an existing one
    if (RegSaveKeyW(key, file, nullptr) != ERROR_SUCCESS) return false;
    std::ifstream text(file, std::ios::binary);
    std::wstring current;  // "HKLM\path" of the current section, or "" while it is skipped
    std::string value;
    auto finishValue = [&] {
        if (!value.empty() && !current.empty()) {
            // The value's name: "name" (with \" and \\ escapes) or @ for the default value.
            size_t end = value[0] == '"' ? 1 : 0;
            while (end > 0 && end < value.size() && value[end] != '"') end += value[end] == '\\' ? 2 : 1;
            std::wstring path = current + L"\\\\" + platform::Utf8ToWide(value.substr(0, end + 1));
            if (!Skipped(path, options.skipKeys)) out["value " + platform::WideToUtf8(path) + value.substr(end + 1)] = "";
        }
        value.clear();
    };
    bool any = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!value.empty()) {  // a continuation line
            value += line;
            if (value.back() != '\\') finishValue();
            continue;
        }
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t end = line.rfind(']');
            std::string escaped = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            std::string plain;  // the file doubles each backslash of a key path
            for (size_t i = 0; i < escaped.size(); ++i) {
                plain += escaped[i];
                if (escaped[i] == '\\' && i + 1 < escaped.size() && escaped[i + 1] == '\\') ++i;
            }
            current = keyPath + L"\\" + platform::Utf8ToWide(plain);
            any = true;
            if (Skipped(current, options.skipKeys)) current.clear();
            else out["key " + platform::WideToUtf8(current)] = "";
            continue;
        }
        if (current.empty() && !any) continue;  // the file's header
        value = line;
        if (value.back() != '\\') finishValue();
    }
    finishValue();
    text.close();
    DeleteFileW(file);
    return any;
}

// A hive, one top-level key at a time (a hive's root cannot be saved). A key that cannot be
// saved (a volatile one) is noted as such.
void AddHive(HKEY root, const std::wstring& name, const Options& options, Snapshot& out) {
    std::vector<std::wstring> children;
    for (DWORD i = 0;; ++i) {
        wchar_t child[256];
        DWORD length = 256;
        if (RegEnumKeyExW(root, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(child, length);
    }
    for (const std::wstring& child : children) {
        if (Skipped(name + L"\\" + child, options.skipKeys)) continue;
        HKEY raw = nullptr;
        bool saved = false;
        if (RegOpenKeyExW(root, child.c_str(), 0, KEY_READ, &raw) == ERROR_SUCCESS) {
            platform::UniqueHKey key(raw);
            saved = AddSavedKey(key.get(), name + L"\\" + child, options, out);
        }
        if (!saved) out["unsaved " + platform::WideToUtf8(name + L"\\" + child)] = "";
    }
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

void SettleFirstUse() {
    for (DWORD location : {CERT_SYSTEM_STORE_CURRENT_USER, CERT_SYSTEM_STORE_LOCAL_MACHINE})
        for (const wchar_t* name : {L"Root", L"CA", L"My", L"Trust"})
            if (HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, name))
                CertCloseStore(store, 0);
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    std::wstring program = std::wstring(system) + L"\\cmd.exe";
    std::wstring commandLine = L"\"" + program + L"\" /c exit 0";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr,
                        nullptr, &startup, &started))
        return;
    platform::UniqueHandle process(started.hProcess), thread(started.hThread);
    WaitForSingleObject(process.get(), 30000);
}

Snapshot Take(const Options& options) {
    Snapshot out;
    std::wstring drive = options.drive;
    if (!drive.empty() && drive.back() != L'\\') drive += L'\\';
    AddFiles(drive, options, out);
    // After the files: the hives' temporary copies are not in the snapshot. Saving a key
    // takes the backup privilege.
    platform::SetProcessPrivilege(L"SeBackupPrivilege", true);
    AddHive(HKEY_LOCAL_MACHINE, L"HKLM", options, out);
    AddHive(HKEY_CURRENT_USER, L"HKCU", options, out);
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
