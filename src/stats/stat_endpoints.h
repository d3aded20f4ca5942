// Where the installer's own usage statistics go. Deployment values: each product build
// sets the host its statistics service answers on; the port is fixed by that service.
#pragma once

namespace stats {

// The statistics dispatch host handed to "stat_dispatch_addr" at start-up.
inline constexpr wchar_t kStatDispatchHost[] = L"dispatch.stat.example.net";
inline constexpr int kStatDispatchPort = 8700;

}  // namespace stats
