// Writing and reading the journal's records, and taking the old state they keep.
#include "script/install_journal_records.h"

#include <shlobj.h>

#include <algorithm>
#include <cwctype>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace script {
namespace {

void AppendEscaped(std::string& line, const std::wstring& field) {
    for (char c : platform::WideToUtf8(field)) {
        switch (c) {
            case '%': line += "%25"; break;
            case '\t': line += "%09"; break;
            case '\n': line += "%0A"; break;
            case '\r': line += "%0D"; break;
            default: line += c;
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::wstring Unescaped(const std::string& field) {
    std::string bytes;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '%' && i + 2 < field.size() + 0 && HexDigit(field[i + 1]) >= 0 && HexDigit(field[i + 2]) >= 0) {
            bytes += static_cast<char>(HexDigit(field[i + 1]) * 16 + HexDigit(field[i + 2]));
            i += 2;
        } else {
            bytes += field[i];
        }
    }
    return platform::Utf8ToWide(bytes);
}

std::wstring Hex(const BYTE* data, size_t size) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 15];
    }
    return text;
}

void AppendValues(HKEY key, const std::wstring& rootName, const std::wstring& subkey, std::vector<Record>& out) {
    DWORD valueCount = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    std::vector<wchar_t> name(longestName + 2);
    std::vector<BYTE> data(longestData + 2);
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            continue;
        out.push_back({L"V", rootName, subkey, std::wstring(name.data(), nameLength), L"1", std::to_wstring(type),
                       Hex(data.data(), size)});
    }
}

void AppendTree(HKEY root, const std::wstring& rootName, const std::wstring& subkey, std::vector<Record>& out) {
    platform::UniqueHKey key;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
    out.push_back({L"K", rootName, subkey});
    AppendValues(key.get(), rootName, subkey, out);
    std::vector<std::wstring> children;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = _countof(name);
        if (RegEnumKeyExW(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name, length);
    }
    for (const std::wstring& child : children) AppendTree(root, rootName, subkey + L"\\" + child, out);
}

// The program of a service's command line: the quoted part, or up to the first ".exe".
std::wstring ServiceProgram(const std::wstring& commandLine) {
    if (!commandLine.empty() && commandLine[0] == L'"') {
        size_t end = commandLine.find(L'"', 1);
        return commandLine.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    }
    std::wstring lower = Lower(commandLine);
    size_t exe = lower.find(L".exe");
    return exe == std::wstring::npos ? commandLine : commandLine.substr(0, exe + 4);
}

std::vector<BYTE> Lowered(const std::vector<BYTE>& bytes) {
    std::vector<BYTE> lowered(bytes);
    for (BYTE& b : lowered)
        if (b >= 'A' && b <= 'Z') b = static_cast<BYTE>(b - 'A' + 'a');
    return lowered;
}

bool Contains(const std::vector<BYTE>& haystack, const std::vector<BYTE>& needle) {
    return !needle.empty() && std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace

Record::Record(std::initializer_list<std::wstring> parts) {
    auto it = parts.begin();
    if (it == parts.end()) return;
    tag = *it++;
    fields.assign(it, parts.end());
}

std::string EncodeRecord(const Record& record) {
    std::string line;
    AppendEscaped(line, record.tag);
    for (const std::wstring& field : record.fields) {
        line += '\t';
        AppendEscaped(line, field);
    }
    line += '\n';
    return line;
}

std::vector<Record> DecodeRecords(const std::string& whole) {
    // The records end where the file's reserved, unwritten part begins.
    const std::string text = whole.substr(0, whole.find('\0'));
    std::vector<Record> records;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        Record record;
        bool first = true;
        size_t from = start;
        for (;;) {
            size_t tab = text.find('\t', from);
            size_t stop = tab == std::string::npos || tab > end ? end : tab;
            std::wstring field = Unescaped(text.substr(from, stop - from));
            if (first) record.tag = std::move(field);
            else record.fields.push_back(std::move(field));
            first = false;
            if (stop == end) break;
            from = stop + 1;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
}

bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() && path[folder.size()] == L'\\' &&
           _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0;
}

std::wstring RootName(HKEY root) {
    if (root == HKEY_CLASSES_ROOT) return L"HKCR";
    if (root == HKEY_CURRENT_USER) return L"HKCU";
    if (root == HKEY_LOCAL_MACHINE) return L"HKLM";
    if (root == HKEY_USERS) return L"HKU";
    if (root == HKEY_CURRENT_CONFIG) return L"HKCC";
    return std::wstring();
}

HKEY RootFromName(const std::wstring& name) {
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG})
        if (RootName(root) == name) return root;
    return nullptr;
}

std::vector<std::wstring> MissingKeyLevels(HKEY root, const std::wstring& subkey) {
    std::vector<std::wstring> missing;
    size_t from = 0;
    for (;;) {
        size_t slash = subkey.find(L'\\', from);
        std::wstring level = subkey.substr(0, slash);
        if (!level.empty() && level.back() != L'\\') {
            platform::UniqueHKey key;
            if (!missing.empty() || RegOpenKeyExW(root, level.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
                missing.push_back(level);
        }
        if (slash == std::wstring::npos) break;
        from = slash + 1;
    }
    return missing;
}

Record ValueRecord(HKEY root, const std::wstring& subkey, const std::wstring& name) {
    platform::UniqueHKey key;
    DWORD type = 0, size = 0;
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS &&
        RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + 2);
        if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS)
            return {L"V", RootName(root), subkey, name, L"1", std::to_wstring(type), Hex(data.data(), size)};
    }
    return {L"V", RootName(root), subkey, name, L"0", L"0", L""};
}

std::vector<Record> KeyTreeRecords(HKEY root, const std::wstring& subkey) {
    std::vector<Record> records;
    AppendTree(root, RootName(root), subkey, records);
    return records;
}

bool DeleteKeyIfEmpty(HKEY root, const std::wstring& subkey) {
    {
        platform::UniqueHKey key;
        if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return true;
        DWORD subkeys = 0, values = 0;
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys || values)
            return false;
    }
    return RegDeleteKeyW(root, subkey.c_str()) == ERROR_SUCCESS;
}

std::vector<std::wstring> ServicesInFolder(const std::wstring& folder) {
    std::vector<std::wstring> names;
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager) return names;
    DWORD needed = 0, count = 0, resume = 0;
    EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, nullptr, 0, &needed,
                          &count, &resume, nullptr);
    std::vector<BYTE> buffer(needed + 1024);
    resume = 0;
    if (!EnumServicesStatusExW(manager.get(), SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_STATE_ALL, buffer.data(),
                               static_cast<DWORD>(buffer.size()), &needed, &count, &resume, nullptr))
        return names;
    auto* services = reinterpret_cast<ENUM_SERVICE_STATUS_PROCESSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        platform::UniqueServiceHandle service(OpenServiceW(manager.get(), services[i].lpServiceName, SERVICE_QUERY_CONFIG));
        if (!service) continue;
        DWORD size = 0;
        QueryServiceConfigW(service.get(), nullptr, 0, &size);
        std::vector<BYTE> config(size + 16);
        auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
        if (!QueryServiceConfigW(service.get(), info, static_cast<DWORD>(config.size()), &size)) continue;
        if (info->lpBinaryPathName && StartsWithFolder(ServiceProgram(info->lpBinaryPathName), folder))
            names.push_back(services[i].lpServiceName);
    }
    return names;
}

std::optional<Record> ServiceRecord(const std::wstring& name) {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return std::nullopt;
    platform::UniqueServiceHandle service(
        OpenServiceW(manager.get(), name.c_str(), SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
    if (!service) return std::nullopt;
    DWORD size = 0;
    QueryServiceConfigW(service.get(), nullptr, 0, &size);
    std::vector<BYTE> config(size + 16);
    auto* info = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(config.data());
    if (!QueryServiceConfigW(service.get(), info, static_cast<DWORD>(config.size()), &size)) return std::nullopt;
    SERVICE_STATUS status = {};
    QueryServiceStatus(service.get(), &status);
    bool running = status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_START_PENDING;
    // Dependencies: a list of names each ended by a zero, the list by another.
    std::wstring dependencies;
    if (const wchar_t* d = info->lpDependencies) {
        const wchar_t* end = d;
        while (*end) end += wcslen(end) + 1;
        dependencies = Hex(reinterpret_cast<const BYTE*>(d), (end - d + 1) * sizeof(wchar_t));
    }
    auto text = [](const wchar_t* s) { return std::wstring(s ? s : L""); };
    return Record{L"S",
                  name,
                  text(info->lpDisplayName),
                  std::to_wstring(info->dwServiceType),
                  std::to_wstring(info->dwStartType),
                  std::to_wstring(info->dwErrorControl),
                  text(info->lpBinaryPathName),
                  text(info->lpLoadOrderGroup),
                  dependencies,
                  text(info->lpServiceStartName),
                  running ? L"1" : L"0"};
}

std::vector<std::wstring> DesktopLinks() {
    std::vector<std::wstring> links;
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        wchar_t folder[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder))) continue;
        const std::wstring base = folder;
        platform::ForEachDirectoryEntry(base + L"\\*.lnk", [&](const WIN32_FIND_DATAW& entry) {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) links.push_back(base + L"\\" + entry.cFileName);
        });
    }
    return links;
}

// A link keeps its target's path in the system's code page and, usually, in UTF-16 as well.
bool LinkNamesFolder(const std::wstring& link, const std::wstring& folder) {
    std::vector<char> raw;
    if (!platform::ReadWholeFile(link.c_str(), raw)) return false;
    std::vector<BYTE> bytes = Lowered(std::vector<BYTE>(raw.begin(), raw.end()));
    const std::wstring lowerFolder = Lower(folder) + L"\\";
    std::vector<BYTE> wide(reinterpret_cast<const BYTE*>(lowerFolder.data()),
                           reinterpret_cast<const BYTE*>(lowerFolder.data() + lowerFolder.size()));
    std::string ansi = platform::WideToAnsi(lowerFolder);
    return Contains(bytes, Lowered(wide)) || Contains(bytes, Lowered(std::vector<BYTE>(ansi.begin(), ansi.end())));
}

std::vector<Record> DesktopLinkRecords(const std::wstring& installFolder, const std::wstring& backupFolder,
                                       unsigned& items) {
    std::vector<Record> records;
    for (const std::wstring& link : DesktopLinks()) {
        std::wstring item;
        if (LinkNamesFolder(link, installFolder)) {
            item = std::to_wstring(++items);
            if (!CopyFileW(link.c_str(), (backupFolder + L"\\" + item).c_str(), TRUE)) item.clear();
        }
        records.push_back({L"L", link, item});
    }
    return records;
}

}  // namespace script
