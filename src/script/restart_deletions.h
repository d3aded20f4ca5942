// Deletions a script asks for that the program takes over. The uninstaller's private copy
// deletes its starter's program once the starter has ended: that file cannot be deleted
// while the starter waits for the copy's exit code, yet the uninstall must not leave it in
// the install folder or for the next restart.
#pragma once

#include <functional>
#include <string>

namespace script {

// Given a file a script deletes (now, where that failed, or at the next restart): true when
// the taker has taken it out of the way and deletes it itself later (then it counts as
// deleted, nothing is marked for the restart and no restart is needed).
using DeletionTaker = std::function<bool(const std::wstring& path)>;

// One taker for the rest of the process (an empty one: none).
void SetDeletionTaker(DeletionTaker taker);

// Whether the taker set took the deletion of path over.
bool DeletionTakenOver(const std::wstring& path);

}  // namespace script
