// Registering and removing the search service with the service control manager.
#pragma once

namespace service {

// Creates the service (own process, auto start, this program's quoted path), or points an
// existing one at this program, then starts it and waits until it runs. 0 on success, else
// the Win32 error code.
unsigned long InstallAndStart();

// Stops the service (waiting until it has stopped) and deletes it. A service that does not
// exist counts as removed. 0 on success, else the Win32 error code.
unsigned long StopAndDelete();

}  // namespace service
