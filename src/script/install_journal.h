// The install as one transaction. From the start of the install event until the install is
// in place, every change the host functions and the extraction make is written to a journal
// on disk before it is made: a file or folder in the way is moved (renamed) into a backup
// folder beside the install folder, a registry value or key has its old state recorded, a
// service of the product has its configuration recorded, and so on. A run that fails puts
// everything back in reverse order; a run that is killed is put back by the next installer
// or uninstaller of the product; a run that completes commits (the backup goes).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "payload/write_journal.h"

namespace script {

class InstallJournal : public payload::WriteJournal {
public:
    // Before a file or folder at path is deleted, overwritten or moved over: moves it into
    // the backup folder (a rename; a copy only across volumes). False when it could not be
    // set aside; nothing was then recorded and the caller goes its own way.
    virtual bool SetAside(const std::wstring& path) = 0;
    // Before a file is created where there is none: the rollback deletes it.
    virtual void WillCreateFile(const std::wstring& path) = 0;
    // A file a host function has just made to reserve its name (a temporary file name).
    virtual void MadeFile(const std::wstring& path) = 0;
    // Before a folder (and the missing folders above it) is created.
    virtual void WillCreateFolder(const std::wstring& path) = 0;
    // Before the script moves a file elsewhere: the rollback moves it back.
    virtual void WillMove(const std::wstring& from, const std::wstring& to) = 0;
    // Before a file is scheduled for deletion at the next restart: the rollback cancels it.
    virtual void WillDeleteAtRestart(const std::wstring& path) = 0;
    // Before root\subkey is created (the levels that do not exist are recorded).
    virtual void WillCreateKey(HKEY root, const std::wstring& subkey) = 0;
    // Before a value is written or deleted: its old state.
    virtual void WillChangeValue(HKEY root, const std::wstring& subkey, const std::wstring& name) = 0;
    // Before a key is deleted with everything below it: every key and value of the tree.
    virtual void WillDeleteKey(HKEY root, const std::wstring& subkey) = 0;
    // Before a service is stopped, deleted or changed: its configuration and state.
    virtual void WillChangeService(const std::wstring& name) = 0;
    // Before regsvr32 runs on a library with these switches: the rollback runs the opposite.
    virtual void WillRegisterLibrary(const std::wstring& path, const std::wstring& switches) = 0;
    // Hands what was written so far to the disk (after the extraction, for one).
    virtual void Flush() = 0;

protected:
    ~InstallJournal() = default;
};

// The open journal of this run, or nullptr outside the transaction: every hook is
// `if (InstallJournal* journal = ActiveJournal()) journal->...`.
InstallJournal* ActiveJournal();

// The hooks as the host functions use them; each does nothing outside the transaction.
// True when what was at path is now in the backup (or nothing was there).
bool JournalSetsAside(const std::wstring& path);
// Before a file is written at path: the one there is set aside, or the new one recorded.
void JournalBeforeWrite(const std::wstring& path);

// Opens the transaction for an install of product into installFolder (which exists). The
// services whose programs are in the install folder and the desktop links that name it
// are recorded here, before anything runs. False (with a debug line) when no journal
// could be written: the install then runs without one, as it would have before.
bool BeginInstallJournal(const std::wstring& product, const std::wstring& installFolder);

// The install is in place: the backup goes (a file still held open is deleted at the next
// restart), then the journal.
void CommitInstallJournal();

// Puts back everything the open journal recorded, in reverse order, and logs what was
// restored. Nothing when no journal is open (or it was committed). Every failed end of
// the process runs it, and the process ends after it: the product's libraries the process
// loaded from the install folder are let go first.
void RollBackInstallJournal();

// At the start of an installer or uninstaller of the product: a journal that a killed run
// left is rolled back (or, if the kill came during its commit, the commit is finished).
// product names the installer's product; installFolder, when not empty, picks the journal
// of an install into that folder whatever the product (the uninstaller knows its folder
// before it can read its scripts). beforePuttingBack, when given, runs once just before the
// first journal found is rolled back (the rollback ends the programs running from the install
// folder). True when a journal was found and finished.
bool RecoverInstallJournal(const std::wstring& product, const std::wstring& installFolder,
                           const std::function<void()>& beforePuttingBack = {});

}  // namespace script
