// Linked into a test installer only: every worker thread of its page fails to start, as
// CreateThread does when the system is out of resources. No switch or environment variable
// turns this on, so no run of a shipped installer can be made to take this path.
#include <windows.h>

#include "session/staged_page.h"

namespace {

HANDLE FailToStart(LPTHREAD_START_ROUTINE, void*, DWORD*) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

const bool kReplaced = (session::ReplaceWorkerThreadStart(&FailToStart), true);

}  // namespace
