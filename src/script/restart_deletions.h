// Deletions a script marks for the next restart that the program can do sooner itself. The
// uninstaller's private copy deletes its starter's program once the starter has ended: that
// file is held only as long as the starter waits for the copy's exit code.
#pragma once

#include <functional>
#include <string>

namespace script {

// Given the path a script marks for deletion at the next restart: true when the taker
// deletes it itself (then nothing is marked and no restart is needed).
using RestartDeletionTaker = std::function<bool(const std::wstring& path)>;

// One taker for the rest of the process (an empty one: none).
void SetRestartDeletionTaker(RestartDeletionTaker taker);

// Whether the taker set took the deletion of path.
bool TakenBeforeRestart(const std::wstring& path);

}  // namespace script
