// Folders a run makes for its install (the install folder and the folders above it that did
// not exist), taken away again when the run ends before the install is in place: an
// installer that fails or is cancelled leaves the disk as it found it, apart from its log.
#pragma once

#include <string>
#include <vector>

namespace script {

// Records the folders this run created for its install, outermost first, when the install
// starts. From then on, every end of the process that comes before KeepMadeFolders removes
// them.
void RecordMadeFolders(const std::vector<std::wstring>& folders);

// The install is in place: what was made stays, whatever ends the run later.
void KeepMadeFolders();

// Unless kept: removes every recorded folder that is still there, with what the run put in
// it (it did not exist before the run), innermost first; then forgets them. Run by every
// end of the process before the install is in place.
void RemoveMadeFolders();

}  // namespace script
