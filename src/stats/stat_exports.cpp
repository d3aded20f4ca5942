// Binding the statistics library's exports by name.
#include "stats/stat_exports.h"

#include "platform/kt_base_log.h"

namespace stats {
namespace {

// Looks up each export by its exact name with GetProcAddress and stores the address in the
// StatExports slot of the matching type. Bind takes the function type from the slot, and nothing
// checks it against the library, so a wrong signature in the struct only shows when the call is
// made.
template <typename Fn>
void Bind(HMODULE module, const char* name, Fn& slot) {
    FARPROC found = GetProcAddress(module, name);
    // A failed lookup is logged but does not stop the binding: the null goes into the slot and the
    // remaining names are still tried.
    if (!found) KT_LOG("rnstat.dll has no export {}", name);
    // Through the generic function type, which converts to any other without a warning.
    slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

StatExports BindStatExports(HMODULE module) {
    StatExports e;
    Bind(module, "stat_init", e.stat_init);
    Bind(module, "stat_proxy", e.stat_proxy);
    Bind(module, "stat_dispatch_addr", e.stat_dispatch_addr);
    Bind(module, "stat_online_addr", e.stat_online_addr);
    Bind(module, "stat_action_addr", e.stat_action_addr);
    Bind(module, "stat_install_addr", e.stat_install_addr);
    Bind(module, "stat_loginout_addr", e.stat_loginout_addr);
    Bind(module, "stat_unionid", e.stat_unionid);
    Bind(module, "stat_appid", e.stat_appid);
    Bind(module, "stat_level", e.stat_level);
    Bind(module, "stat_version", e.stat_version);
    Bind(module, "stat_version_ex", e.stat_version_ex);
    Bind(module, "stat_online", e.stat_online);
    Bind(module, "stat_offline", e.stat_offline);
    Bind(module, "stat_action", e.stat_action);
    // The string must match the library's spelling exactly, so it cannot be tidied on this side
    // alone.
    Bind(module, "stat_mutilaction", e.stat_mutilaction);
    Bind(module, "stat_install", e.stat_install);
    Bind(module, "stat_close", e.stat_close);
    Bind(module, "stat_app_install", e.stat_app_install);
    Bind(module, "stat_http_post", e.stat_http_post);
    return e;
}

}  // namespace stats
