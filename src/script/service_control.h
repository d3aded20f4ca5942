// Starting and stopping a Windows service and waiting, within bounds, for it to get there.
#pragma once

#include <windows.h>

#include <string>

namespace script {

// How long the wait for a service state may last. The service's own wait hint sets the
// polling interval, kept within [kServiceMinPollMs, kServiceMaxPollMs] so that a hint of 0
// does not spin. The wait gives up when the service has shown no progress (neither its
// state nor its checkpoint changed) for kServiceNoProgressMs, or for its wait hint when
// that is longer, up to kServiceMaxNoProgressMs: the hint is the service's own word, and
// a service (or whoever replaced its program) must not hold the installer for ever with a
// hint of days. Nor may a service that keeps moving its checkpoint without getting there:
// the whole wait ends after kServiceWaitDeadlineMs. (Windows itself gives a starting
// service 30 s before it counts it as hung.)
constexpr DWORD kServiceMinPollMs = 100;
constexpr DWORD kServiceMaxPollMs = 5000;
constexpr DWORD kServiceNoProgressMs = 20000;
constexpr DWORD kServiceMaxNoProgressMs = 30000;
constexpr DWORD kServiceWaitDeadlineMs = 60000;

// action "start" or "stop" (any letter case). True when the service reached the state or
// does not exist; false with debug lines for a failed step, an unknown action or a service
// that stopped making progress.
bool ControlServiceAndWait(const std::wstring& serviceName, const std::wstring& action);

}  // namespace script
