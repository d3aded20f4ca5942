// Which folder an uninstall may take away. The folder comes from the registry, which
// anyone with the rights to write it (or a broken earlier install) may have changed: a
// drive's root, the Windows folder or a user's profile must never be handed to a
// recursive deletion.
#pragma once

#include <string>

namespace uninstall {

enum class FolderVerdict {
    kAccepted,
    kNotAFullLocalPath,   // relative, a network path, "..", or a bare drive
    kSystemFolder,        // a folder no install may own (platform/kept_folders.h): a drive's
                          // root, inside the Windows folder, or a folder the system or its
                          // users depend on (or one that holds such a folder)
    kNotThisUninstaller,  // not the folder this uninstaller was started from
};

// The verdict on storedFolder, the install folder the uninstall script found recorded,
// against ownFolder, the folder that holds the uninstaller the user started.
FolderVerdict CheckInstallFolder(const std::wstring& storedFolder, const std::wstring& ownFolder);

}  // namespace uninstall
