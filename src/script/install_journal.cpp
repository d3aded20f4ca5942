// The install journal: where it lives, how its records are written before each change, and
// how a failed or killed run is put back (see install_journal.h).
//
// The journal is a text file, one record a line (UTF-8, fields separated by tabs, '%', tab
// and line ends escaped), in a backup folder beside the install folder that only SYSTEM
// and the administrators may open. HKLM\SOFTWARE\SetupEngine\InstallJournals names it, one
// value per product, so the next run finds it whatever the install folder. A per-user
// install keeps both as the user's own: the pointer in HKCU, the backup folder with the
// rights its parent (in the user's profile) gives, since the rollback runs with the same
// user's rights as whoever else could change them. Each record is
// handed to the system (WriteFile) before its change is made, which a killed process cannot
// lose; the file is flushed to the disk at the points where a power cut would otherwise
// leave changes no record names (the start, the end of the extraction, the commit).
#include "script/install_journal.h"

#include <windows.h>
#include <shlobj.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/install_scope.h"
#include "platform/kt_base_log.h"
#include "platform/process_list.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/install_journal_records.h"
#include "script/install_journal_undo.h"

namespace script {
namespace {

constexpr wchar_t kPointerKey[] = L"SOFTWARE\\SetupEngine\\InstallJournals";
constexpr wchar_t kJournalFileName[] = L"journal";
constexpr size_t kReserveStep = 1 << 20;
// Only SYSTEM and the administrators: whatever can change the journal decides what an
// elevated rollback moves and writes.
constexpr wchar_t kBackupFolderAccess[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// "C:\Program Files\ZUZeved" -> "C:\Program Files\ZUZeved.backup", or the first free
// "ZUZeved.backup (2)"...: a folder of that name that is there already is not ours.
std::wstring FreeBackupFolderName(const std::wstring& installFolder) {
    std::wstring base = installFolder + L".backup";
    if (!Exists(base)) return base;
    for (int number = 2; number < 1000; ++number) {
        std::wstring candidate = base + L" (" + std::to_wstring(number) + L")";
        if (!Exists(candidate)) return candidate;
    }
    return std::wstring();
}

bool CreatePrivateFolder(const std::wstring& path) {
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    // A folder only the administrators may open could not be written by the user's own
    // rollback.
    if (platform::IsPerUserInstall()) return CreateDirectoryW(path.c_str(), &security) != FALSE;
    platform::UniqueLocal descriptor;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kBackupFolderAccess, SDDL_REVISION_1, &raw, nullptr)) {
        descriptor.reset(raw);
        security.lpSecurityDescriptor = raw;
    }
    return CreateDirectoryW(path.c_str(), &security) != FALSE;
}

// The hive of the pointers: the machine's for a per-machine install, the user's otherwise.
HKEY PointerRoot() { return platform::IsPerUserInstall() ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// The pointer to a product's journal: in the view this program writes its other values in.
bool WritePointer(const std::wstring& product, const std::wstring& journalPath) {
    platform::UniqueHKey key;
    if (RegCreateKeyExW(PointerRoot(), kPointerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const auto size = static_cast<DWORD>((journalPath.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key.get(), product.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(journalPath.c_str()),
                       size) != ERROR_SUCCESS)
        return false;
    RegFlushKey(key.get());
    return true;
}

// Removes the product's pointer, then the keys above it that are left empty.
void RemovePointer(const std::wstring& product) {
    platform::UniqueHKey key;
    if (RegOpenKeyExW(PointerRoot(), kPointerKey, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS)
        return;
    RegDeleteValueW(key.get(), product.c_str());
    key.reset();
    std::wstring path = kPointerKey;
    while (!path.empty() && path != L"SOFTWARE") {
        if (!DeleteKeyIfEmpty(PointerRoot(), path)) break;
        path = platform::FolderOf(path);
    }
}

// Every (product, journal path) the pointer key names.
std::vector<std::pair<std::wstring, std::wstring>> ReadPointers() {
    std::vector<std::pair<std::wstring, std::wstring>> pointers;
    platform::UniqueHKey key;
    if (RegOpenKeyExW(PointerRoot(), kPointerKey, 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return pointers;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = _countof(name);
        wchar_t data[1024] = {};
        DWORD dataSize = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        LONG result = RegEnumValueW(key.get(), index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                    &dataSize);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;
        pointers.emplace_back(name, data);
    }
    return pointers;
}

class Journal final : public InstallJournal {
public:
    Journal(std::wstring product, std::wstring installFolder, std::wstring backupFolder, platform::UniqueHandle file)
        : product_(std::move(product)), installFolder_(std::move(installFolder)),
          backupFolder_(std::move(backupFolder)), file_(std::move(file)) {}

    // The file is made longer than its records ahead of them, so a drive that fills up
    // during the install does not stop the records of what is written before the drive
    // is full. Its unused end reads as zeros.
    bool Reserve(size_t more) {
        if (written_ + more <= reserved_) return true;
        LARGE_INTEGER end, back;
        end.QuadPart = static_cast<LONGLONG>(reserved_ + more + kReserveStep);
        back.QuadPart = static_cast<LONGLONG>(written_);
        if (!SetFilePointerEx(file_.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get())) {
            SetFilePointerEx(file_.get(), back, nullptr, FILE_BEGIN);
            return false;
        }
        reserved_ = static_cast<size_t>(end.QuadPart);
        return SetFilePointerEx(file_.get(), back, nullptr, FILE_BEGIN) != FALSE;
    }

    bool Write(const Record& record) {
        std::string line = EncodeRecord(record);
        if (!Reserve(line.size()) || !platform::WriteAll(file_.get(), line.data(), line.size())) return false;
        written_ += line.size();
        return true;
    }
    void Flush() override { FlushFileBuffers(file_.get()); }
    HANDLE File() const { return file_.get(); }
    const std::wstring& Product() const { return product_; }
    const std::wstring& InstallFolder() const { return installFolder_; }
    const std::wstring& BackupFolder() const { return backupFolder_; }
    platform::UniqueHandle TakeFile() { return std::move(file_); }

    // payload::WriteJournal
    void BeforeFolder(const wchar_t* path) override { WillCreateFolder(path); }
    bool BeforeFile(const wchar_t* path, bool exists) override {
        if (exists) return SetAside(path);
        WillCreateFile(path);
        return true;
    }

    bool SetAside(const std::wstring& path) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return true;
        const std::wstring item = std::to_wstring(++items_);
        const std::wstring itemPath = backupFolder_ + L"\\" + item;
        // Recorded first: a kill between the record and the move finds nothing in the backup
        // and leaves the file where it is.
        if (!Write({L"F", path, item})) return false;
        if (MoveFileExW(path.c_str(), itemPath.c_str(), 0)) return true;
        // Another volume (a link on another drive than the install folder): a copy, after
        // which the caller deletes or overwrites the original as before.
        if (GetLastError() == ERROR_NOT_SAME_DEVICE && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            CopyFileW(path.c_str(), itemPath.c_str(), TRUE))
            return true;
        DWORD error = GetLastError();
        // A folder with a file held open in it cannot be renamed: its entries go one by one,
        // and the folder itself is made again when they come back.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SetAsideEntries(path);
        platform::DebugLine(L"install journal: %s cannot be set aside, error %lu", path.c_str(), error);
        return false;
    }

    bool SetAsideEntries(const std::wstring& folder) {
        bool all = true;
        std::vector<std::wstring> entries;
        platform::ForEachDirectoryEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
            entries.push_back(folder + L"\\" + entry.cFileName);
        });
        for (const std::wstring& entry : entries) all = SetAside(entry) && all;
        return all;
    }

    void WillCreateFile(const std::wstring& path) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (!Exists(path)) Write({L"C", path});
    }

    void MadeFile(const std::wstring& path) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Write({L"C", path});
    }

    // Each missing level, outermost first, so the rollback removes them innermost first.
    void WillCreateFolder(const std::wstring& path) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        std::vector<std::wstring> missing;
        for (std::wstring level = path; !level.empty() && !Exists(level); level = platform::FolderOf(level)) {
            missing.push_back(level);
            if (platform::FolderOf(level) == level) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) Write({L"D", *it});
    }

    void WillMove(const std::wstring& from, const std::wstring& to) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Write({L"M", from, to});
    }

    void WillDeleteAtRestart(const std::wstring& path) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Write({L"R", path});
    }

    void WillCreateKey(HKEY root, const std::wstring& subkey) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (const std::wstring& level : MissingKeyLevels(root, subkey)) Write({L"N", RootName(root), level});
    }

    void WillChangeValue(HKEY root, const std::wstring& subkey, const std::wstring& name) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Write(ValueRecord(root, subkey, name));
    }

    void WillDeleteKey(HKEY root, const std::wstring& subkey) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (const Record& record : KeyTreeRecords(root, subkey)) Write(record);
    }

    void WillChangeService(const std::wstring& name) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        if (!services_.insert(Lower(name)).second) return;
        if (std::optional<Record> record = ServiceRecord(name)) Write(*record);
    }

    void WillRegisterLibrary(const std::wstring& path, const std::wstring& switches) override {
        std::lock_guard<std::recursive_mutex> hold(lock_);
        Write({L"G", path, switches});
    }

    // The services whose programs lie in the install folder, and the desktop links.
    void RecordStartingState() {
        for (const std::wstring& name : ServicesInFolder(installFolder_)) WillChangeService(name);
        std::lock_guard<std::recursive_mutex> hold(lock_);
        for (const Record& record : DesktopLinkRecords(installFolder_, backupFolder_, items_)) Write(record);
    }

private:
    std::recursive_mutex lock_;
    std::wstring product_, installFolder_, backupFolder_;
    platform::UniqueHandle file_;
    unsigned items_ = 0;
    size_t written_ = 0, reserved_ = 0;
    std::set<std::wstring> services_;
};

struct Open {
    std::mutex lock;
    Journal* journal = nullptr;  // made on Begin, never destroyed: the process may end on any thread
};

Open& TheOpen() {
    static Open* open = new Open;
    return *open;
}

std::vector<Record> ReadRecords(HANDLE file) {
    std::string text;
    LARGE_INTEGER start = {};
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) text.append(buffer, read);
    return DecodeRecords(text);
}

// Deletes the backup folder with what is left in it; what cannot go now goes at the next
// restart. The journal file itself goes last.
void RemoveBackup(const std::wstring& backupFolder, platform::UniqueHandle journalFile) {
    journalFile.reset();
    DeleteTreeOrAtRestart(backupFolder);
}

void FinishCommit(const std::wstring& product, const std::wstring& backupFolder, platform::UniqueHandle file) {
    RemoveBackup(backupFolder, std::move(file));
    RemovePointer(product);
}

// Rolls back the records of an opened journal file; then the backup and the pointer go.
void RollBack(const std::wstring& product, const std::wstring& installFolder, const std::wstring& backupFolder,
              platform::UniqueHandle file) {
    std::vector<Record> records = ReadRecords(file.get());
    bool committed = std::any_of(records.begin(), records.end(), [](const Record& r) { return r.tag == L"commit"; });
    if (committed) {
        platform::DebugLine(L"install journal: finishing the commit of %s", installFolder.c_str());
        KT_LOG("the install into {} was in place: finishing its commit", platform::WideToAnsi(installFolder));
        FinishCommit(product, backupFolder, std::move(file));
        return;
    }
    platform::DebugLine(L"install journal: rolling back the install into %s", installFolder.c_str());
    KT_LOG("the install into {} did not complete: putting back what it changed", platform::WideToAnsi(installFolder));
    UndoSummary summary = UndoRecords(records, installFolder, backupFolder);
    KT_LOG("rolled back: {} files and folders put back, {} made by the install removed, {} registry values and "
           "keys restored, {} services restored, {} links restored; {} could not be put back",
           summary.filesRestored, summary.filesRemoved, summary.registryRestored, summary.servicesRestored,
           summary.linksRestored, summary.failures);
    // Whatever could not be put back now is still in the backup, named in the log and
    // scheduled to be moved back at the next restart: the backup folder stays for it.
    if (summary.failures == 0) {
        RemoveBackup(backupFolder, std::move(file));
    } else {
        file.reset();
        DeleteFileW((backupFolder + L"\\" + kJournalFileName).c_str());
    }
    RemovePointer(product);
    platform::DebugLine(L"install journal: rolled back");
}

// The product's libraries this process loaded from the install folder (the install script
// calls into them) hold their files: they are let go before a rollback in this process,
// which the process's end follows.
void UnloadModulesIn(const std::wstring& folder) {
    platform::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
    if (!snapshot) return;
    std::vector<HMODULE> modules;
    MODULEENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry))
        if (StartsWithFolder(entry.szExePath, folder)) modules.push_back(entry.hModule);
    for (HMODULE module : modules) {
        for (int reference = 0; reference < 64 && FreeLibrary(module); ++reference) {
        }
    }
}

}  // namespace

bool JournalSetsAside(const std::wstring& path) {
    InstallJournal* journal = ActiveJournal();
    return journal && journal->SetAside(path);
}

void JournalBeforeWrite(const std::wstring& path) {
    InstallJournal* journal = ActiveJournal();
    if (!journal) return;
    if (Exists(path)) journal->SetAside(path);
    else journal->WillCreateFile(path);
}

InstallJournal* ActiveJournal() {
    Open& open = TheOpen();
    std::lock_guard<std::mutex> hold(open.lock);
    return open.journal;
}

bool BeginInstallJournal(const std::wstring& product, const std::wstring& installFolder) {
    Open& open = TheOpen();
    std::lock_guard<std::mutex> hold(open.lock);
    if (open.journal || product.empty() || installFolder.empty()) return false;
    std::wstring folder = installFolder;
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    const std::wstring backup = FreeBackupFolderName(folder);
    if (backup.empty() || !CreatePrivateFolder(backup)) {
        platform::DebugLine(L"install journal: no backup folder beside %s, error %lu", folder.c_str(), GetLastError());
        return false;
    }
    const std::wstring path = backup + L"\\" + kJournalFileName;
    // Held without sharing while the run lives: the next run knows a live journal from a
    // killed run's by whether it can open it.
    platform::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        platform::DebugLine(L"install journal: %s cannot be made, error %lu", path.c_str(), GetLastError());
        RemoveDirectoryW(backup.c_str());
        return false;
    }
    auto* journal = new Journal(product, folder, backup, std::move(file));
    if (!journal->Write({L"journal", L"1", folder, backup}) || (journal->Flush(), !WritePointer(product, path))) {
        platform::DebugLine(L"install journal: it cannot be written, error %lu", GetLastError());
        RemoveBackup(backup, journal->TakeFile());
        delete journal;
        return false;
    }
    journal->RecordStartingState();
    journal->Flush();
    open.journal = journal;
    // The install script ends a failed run with os.exit, through the C library's exit.
    static const bool hooked = std::atexit([] { RollBackInstallJournal(); }) == 0;
    (void)hooked;
    platform::DebugLine(L"install journal: begun in %s", backup.c_str());
    return true;
}

void CommitInstallJournal() {
    Open& open = TheOpen();
    std::lock_guard<std::mutex> hold(open.lock);
    Journal* journal = open.journal;
    if (!journal) return;
    open.journal = nullptr;
    journal->Flush();
    journal->Write({L"commit"});
    journal->Flush();
    platform::DebugLine(L"install journal: committing");
    FinishCommit(journal->Product(), journal->BackupFolder(), journal->TakeFile());
    platform::DebugLine(L"install journal: committed");
}

void RollBackInstallJournal() {
    Open& open = TheOpen();
    std::lock_guard<std::mutex> hold(open.lock);
    Journal* journal = open.journal;
    if (!journal) return;
    open.journal = nullptr;
    UnloadModulesIn(journal->InstallFolder());
    RollBack(journal->Product(), journal->InstallFolder(), journal->BackupFolder(), journal->TakeFile());
}

bool RecoverInstallJournal(const std::wstring& product, const std::wstring& installFolder,
                           const std::function<void()>& beforePuttingBack) {
    bool recovered = false;
    for (const auto& [name, path] : ReadPointers()) {
        if (installFolder.empty() && _wcsicmp(name.c_str(), product.c_str()) != 0) continue;
        platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            // A live run holds it; a pointer whose journal is gone names nothing to do.
            if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) RemovePointer(name);
            continue;
        }
        std::vector<Record> records = ReadRecords(file.get());
        if (records.empty() || records.front().tag != L"journal" || records.front().fields.size() < 3) continue;
        const std::wstring& folder = records.front().fields[1];
        const std::wstring& backup = records.front().fields[2];
        // The journal names its own place: one that says otherwise was not written by us.
        if (_wcsicmp((backup + L"\\" + kJournalFileName).c_str(), path.c_str()) != 0) continue;
        if (!installFolder.empty() && _wcsicmp(folder.c_str(), installFolder.c_str()) != 0) continue;
        if (!recovered && beforePuttingBack) beforePuttingBack();
        RollBack(name, folder, backup, std::move(file));
        platform::DebugLine(L"install journal: recovered %s", folder.c_str());
        recovered = true;
    }
    return recovered;
}

}  // namespace script
