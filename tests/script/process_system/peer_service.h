// The service side of process_peer: a real Win32 service for the service-control tests.
#pragma once

namespace peer {

// Runs the service dispatcher for service name. Modes:
//   normal      start pending for a moment, then running; stops when asked
//   stuckstart  stays start pending with a wait hint of 0 and no progress
//   stuckstop   runs; when asked to stop stays stop pending with a wait hint of 0
//   hugehint    stays start pending, no progress, with a wait hint of about 50 days
//   ticking     stays start pending, moving its checkpoint every 200 ms (hint 1 s)
// Whatever the mode, the service stops on its own after a minute (ticking: a minute and a
// half).
int RunService(const wchar_t* name, const wchar_t* mode);

}  // namespace peer
