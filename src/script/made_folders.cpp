// Folders made for the install and removed again on a failed end.
#include "script/made_folders.h"

#include <windows.h>

#include <cstdlib>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/long_paths.h"
#include "script/directory_removal.h"
#include "script/install_journal.h"

namespace script {
namespace {

struct Record {
    std::mutex lock;
    std::vector<std::wstring> folders;
    bool kept = false;
    bool hooked = false;
};

// Made on first use and never destroyed: the process's end may come from any thread (the
// script's os.exit runs the C library's exit on the install thread), while static objects go.
Record& TheRecord() {
    static Record* record = new Record;
    return *record;
}

// os.exit ends the process through the C library's exit: the failed-install and cancelled
// paths of the install script end there.
void RemoveAtExit() { RemoveMadeFolders(); }

}  // namespace

void RecordMadeFolders(const std::vector<std::wstring>& folders) {
    if (folders.empty()) return;
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.folders.insert(record.folders.end(), folders.begin(), folders.end());
    record.kept = false;
    if (!record.hooked) record.hooked = std::atexit(RemoveAtExit) == 0;
}

void KeepMadeFolders() {
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.kept = true;
}

void RemoveMadeFolders() {
    // What the install changed goes back first; then the folders it made are empty.
    RollBackInstallJournal();
    Record& record = TheRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    if (record.kept) return;
    for (auto it = record.folders.rbegin(); it != record.folders.rend(); ++it) {
        if (!platform::PathExistsAnyLength(*it)) continue;
        platform::DebugLine(L"the install did not complete: removing the folder it made, %s", it->c_str());
        DeleteDirectories(*it);
    }
    record.folders.clear();
}

}  // namespace script
