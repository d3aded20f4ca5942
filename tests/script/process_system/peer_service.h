// The service side of process_peer: a real Win32 service for the service-control tests.
#pragma once

namespace peer {

// Runs the service dispatcher for service name. Modes:
//   normal      start pending for a moment, then running; stops when asked
//   stuckstart  stays start pending with a wait hint of 0 and no progress
//   stuckstop   runs; when asked to stop stays stop pending with a wait hint of 0
// Whatever the mode, the service stops on its own after a minute.
int RunService(const wchar_t* name, const wchar_t* mode);

}  // namespace peer
