// Undoing an install journal's records, last first. Nothing is deleted that the journal
// does not say the install made; a file that cannot be put back now is named in the log and
// moved back at the next restart.
#include "script/install_journal_undo.h"

#include <windows.h>
#include <psapi.h>

#include <map>
#include <set>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/kt_base_log.h"
#include "platform/no_follow_delete.h"
#include "platform/process_kill.h"
#include "platform/process_list.h"
#include "platform/run_outcome.h"
#include "platform/shell_launch.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/service_control.h"

namespace script {
namespace {

constexpr DWORD kRegistrationWaitMs = 30000;
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<BYTE> FromHex(const std::wstring& hex) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

void Failed(UndoSummary& summary, const wchar_t* what, const std::wstring& path) {
    ++summary.failures;
    platform::DebugLine(L"install journal: %s %s failed, error %lu", what, path.c_str(), GetLastError());
    KT_LOG("rollback: {} {} failed, error {}", platform::WideToAnsi(what), platform::WideToAnsi(path), GetLastError());
}

bool DeleteMadeFile(const std::wstring& path) {
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.c_str()) != FALSE;
}

// A file the install made that cannot be deleted now (a program of the new version still
// running from it can be renamed, not deleted): it goes into the backup folder and is
// deleted at the next restart.
bool RemoveMadeFile(const std::wstring& path, const std::wstring& backupFolder) {
    if (DeleteMadeFile(path)) return true;
    static unsigned away = 0;
    const std::wstring aside = backupFolder + L"\\in-the-way-" + std::to_wstring(++away);
    if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
    MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
}

// What the install put where an older item goes back: its own file, or a folder it left
// empty. False when something is still in the way.
bool ClearForRestore(const std::wstring& path, const std::wstring& backupFolder) {
    if (!Exists(path)) return true;
    if (IsFolder(path)) return RemoveDirectoryW(path.c_str()) != FALSE;
    return RemoveMadeFile(path, backupFolder);
}

void PutBack(const std::wstring& item, const std::wstring& path, const std::wstring& backupFolder,
             UndoSummary& summary) {
    if (!Exists(item)) return;  // the move was recorded but never made
    platform::CreateParentFolder(path);
    if (ClearForRestore(path, backupFolder) && MoveFileExW(item.c_str(), path.c_str(), MOVEFILE_COPY_ALLOWED)) {
        ++summary.filesRestored;
        return;
    }
    Failed(summary, L"putting back", path);
    if (MoveFileExW(item.c_str(), path.c_str(), MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING))
        KT_LOG("rollback: {} is put back at the next restart", platform::WideToAnsi(path));
}

// Takes path out of the restart's pending deletions (the pair "\??\path", "").
void CancelDeletionAtRestart(const std::wstring& path) {
    platform::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return;
    std::vector<std::wstring> entries;
    for (const wchar_t* p = data.data(); p < data.data() + size / sizeof(wchar_t);) {
        std::wstring entry(p);
        entries.push_back(entry);
        p += entry.size() + 1;
    }
    // Pairs of source and target; a trailing list end may show as one more empty entry.
    std::vector<wchar_t> kept;
    bool removed = false;
    const std::wstring source = L"\\??\\" + path;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i].empty() && entries[i + 1].empty()) break;
        if (!removed && entries[i + 1].empty() && _wcsicmp(entries[i].c_str(), source.c_str()) == 0) {
            removed = true;
            continue;
        }
        for (size_t j = i; j < i + 2; ++j) {
            kept.insert(kept.end(), entries[j].begin(), entries[j].end());
            kept.push_back(L'\0');
        }
    }
    if (!removed) return;
    if (kept.empty()) {
        RegDeleteValueW(key.get(), kPendingRenames);
        return;
    }
    kept.push_back(L'\0');
    RegSetValueExW(key.get(), kPendingRenames, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                   static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
}

void RestoreValue(const Record& r, UndoSummary& summary) {
    if (r.fields.size() < 6) return;
    HKEY root = RootFromName(r.fields[0]);
    if (!root) return;
    platform::UniqueHKey key;
    if (r.fields[3] == L"1") {
        if (RegCreateKeyExW(root, r.fields[1].c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
            ERROR_SUCCESS)
            return Failed(summary, L"restoring the value", r.fields[1] + L"\\" + r.fields[2]);
        std::vector<BYTE> data = FromHex(r.fields[5]);
        if (RegSetValueExW(key.get(), r.fields[2].c_str(), 0, static_cast<DWORD>(std::stoul(r.fields[4])), data.data(),
                           static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
            return Failed(summary, L"restoring the value", r.fields[1] + L"\\" + r.fields[2]);
    } else if (RegOpenKeyExW(root, r.fields[1].c_str(), 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS) {
        RegDeleteValueW(key.get(), r.fields[2].c_str());
    }
    ++summary.registryRestored;
}

// regsvr32 from the system folder, hidden, waited for.
void RunRegsvr32(const std::wstring& library, const std::wstring& switches) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\regsvr32.exe";
    platform::UniqueHandle started;
    if (platform::StartProgram(program, L"regsvr32 " + switches + L" \"" + library + L"\"", SW_HIDE, &started))
        WaitForSingleObject(started.get(), kRegistrationWaitMs);
}

// A registration is undone by the opposite one: the same switches with "/u" taken out, or
// put in.
void UndoRegistration(const Record& r) {
    if (r.fields.size() < 2 || !Exists(r.fields[0])) return;
    std::wstring switches = r.fields[1];
    size_t at = Lower(switches).find(L"/u");
    if (at == std::wstring::npos) switches = L"/u " + switches;
    else switches.erase(at, 2);
    RunRegsvr32(r.fields[0], switches);
}

// The install's programs (ended by the install script and perhaps started again by it) are
// running from the install folder: they hold its files, and are ended before those go back.
void EndProgramsIn(const std::wstring& folder) {
    constexpr platform::EndRule kEndAndWait{PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, 1,
                                            5000};
    platform::EndProcessesWhere(kEndAndWait, [&](const PROCESSENTRY32W&, HANDLE process) {
        wchar_t image[MAX_PATH * 2] = {};
        DWORD length = _countof(image);
        if (!QueryFullProcessImageNameW(process, 0, image, &length) || !StartsWithFolder(image, folder)) return false;
        platform::DebugLine(L"install journal: ending %s", image);
        return true;
    });
}

bool DeleteService(const std::wstring& name) {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    platform::UniqueServiceHandle service(OpenServiceW(manager.get(), name.c_str(), DELETE));
    return service && ::DeleteService(service.get());
}

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

bool RestoreService(const Record& r) {
    if (r.fields.size() < 10) return false;
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return false;
    const std::wstring& name = r.fields[0];
    auto number = [&](size_t i) { return static_cast<DWORD>(std::stoul(r.fields[i])); };
    std::vector<BYTE> dependencies = FromHex(r.fields[7]);
    auto* depends = dependencies.empty() ? nullptr : reinterpret_cast<const wchar_t*>(dependencies.data());
    // LocalSystem is asked for by giving no account.
    const wchar_t* account = _wcsicmp(r.fields[8].c_str(), L"LocalSystem") == 0 ? nullptr : OrNull(r.fields[8]);
    platform::UniqueServiceHandle service(OpenServiceW(manager.get(), name.c_str(), SERVICE_ALL_ACCESS));
    if (service) {
        // An empty group or list of dependencies is left as it is: given, it would be written.
        if (!ChangeServiceConfigW(service.get(), number(2), number(3), number(4), r.fields[5].c_str(),
                                  OrNull(r.fields[6]), nullptr, depends, account, nullptr, r.fields[1].c_str()))
            return false;
    } else {
        service.reset(CreateServiceW(manager.get(), name.c_str(), OrNull(r.fields[1]), SERVICE_ALL_ACCESS, number(2),
                                     number(3), number(4), r.fields[5].c_str(), OrNull(r.fields[6]), nullptr, depends,
                                     account, nullptr));
        if (!service) return false;
    }
    service.reset();
    if (r.fields[9] == L"1") ControlServiceAndWait(name, L"start");
    return true;
}

}  // namespace

UndoSummary UndoRecords(const std::vector<Record>& records, const std::wstring& installFolder,
                        const std::wstring& backupFolder) {
    UndoSummary summary;
    std::map<std::wstring, const Record*> services;  // the first record of each: its state before
    std::map<std::wstring, std::wstring> links;      // desktop link -> its copy ("" when not the product's)
    for (const Record& r : records) {
        if (r.tag == L"S" && !r.fields.empty()) services.emplace(Lower(r.fields[0]), &r);
        if (r.tag == L"L" && r.fields.size() >= 2) links.emplace(Lower(r.fields[0]), r.fields[1]);
    }

    std::set<std::wstring> current;
    for (const std::wstring& name : ServicesInFolder(installFolder)) current.insert(Lower(name));
    for (const auto& [name, record] : services) current.insert(name);
    for (const std::wstring& name : current) ControlServiceAndWait(name, L"stop");
    for (const std::wstring& name : current) {
        if (services.count(name)) continue;
        platform::DebugLine(L"install journal: deleting the service %s the install made", name.c_str());
        if (!DeleteService(name)) Failed(summary, L"deleting the service", name);
    }
    EndProgramsIn(installFolder);

    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const Record& r = *it;
        const auto& f = r.fields;
        if (r.tag == L"F" && f.size() >= 2) {
            PutBack(backupFolder + L"\\" + f[1], f[0], backupFolder, summary);
        } else if (r.tag == L"C" && !f.empty()) {
            if (!Exists(f[0])) continue;
            if (RemoveMadeFile(f[0], backupFolder)) {
                ++summary.filesRemoved;
            } else {
                Failed(summary, L"removing", f[0]);
                MoveFileExW(f[0].c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            }
        } else if (r.tag == L"D" && !f.empty()) {
            // Only when empty: a file someone else put there since stays, and so does its folder.
            if (RemoveDirectoryW(f[0].c_str())) ++summary.filesRemoved;
        } else if (r.tag == L"M" && f.size() >= 2) {
            if (Exists(f[1])) PutBack(f[1], f[0], backupFolder, summary);
        } else if (r.tag == L"R" && !f.empty()) {
            CancelDeletionAtRestart(f[0]);
        } else if (r.tag == L"N" && f.size() >= 2) {
            if (HKEY root = RootFromName(f[0]); root && DeleteKeyIfEmpty(root, f[1])) ++summary.registryRestored;
        } else if (r.tag == L"K" && f.size() >= 2) {
            platform::UniqueHKey key;
            if (HKEY root = RootFromName(f[0]);
                root && RegCreateKeyExW(root, f[1].c_str(), 0, nullptr, 0, KEY_READ, nullptr, key.put(), nullptr) ==
                            ERROR_SUCCESS)
                ++summary.registryRestored;
        } else if (r.tag == L"V") {
            RestoreValue(r, summary);
        } else if (r.tag == L"G") {
            UndoRegistration(r);
        }
    }

    for (const auto& [name, record] : services) {
        if (RestoreService(*record)) ++summary.servicesRestored;
        else Failed(summary, L"restoring the service", record->fields[0]);
    }

    for (const std::wstring& link : DesktopLinks()) {
        if (!links.count(Lower(link)) && LinkNamesFolder(link, installFolder) && DeleteFileW(link.c_str()))
            ++summary.filesRemoved;
    }
    for (const Record& r : records) {
        if (r.tag != L"L" || r.fields.size() < 2 || r.fields[1].empty()) continue;
        if (CopyFileW((backupFolder + L"\\" + r.fields[1]).c_str(), r.fields[0].c_str(), FALSE)) ++summary.linksRestored;
        else Failed(summary, L"restoring the link", r.fields[0]);
    }
    return summary;
}

void DeleteTreeOrAtRestart(const std::wstring& folder) {
    // The platform's link-safe walk: a link the backup holds (one that was in the install
    // folder) goes as a link, and nothing it names is touched.
    std::vector<std::wstring> folders;  // innermost first, as the walk removes them
    platform::TreeDeletionEvents events;
    events.removingFolder = [&](const std::wstring& path) { folders.push_back(path); };
    events.fileNotDeleted = [](const std::wstring& file, DWORD) {
        if (MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            platform::NoteRestartRequired();  // a file still held open: the restart completes the install
    };
    if (!platform::DeleteTreeNoFollow(folder, events)) return;
    // A folder that still holds a file goes at the restart too, after the file (the restart
    // takes its deletions in the order they were asked for).
    for (const std::wstring& path : folders) {
        if (Exists(path) && MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
            platform::NoteRestartRequired();
    }
}

}  // namespace script
