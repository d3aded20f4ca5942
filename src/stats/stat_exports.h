// The exports of the product's statistics library "rnstat.dll" as the host binds them.
#pragma once

#include <windows.h>

namespace stats {

// Every export uses the Win32 API convention: __stdcall on win32 (the callee removes the
// arguments), the one x64 convention on win64.
struct StatExports {
    using Proc = void(WINAPI*)();
    using BoolProc = bool(WINAPI*)();
    using AddrProc = void(WINAPI*)(const char* host, int port);
    using IntProc = void(WINAPI*)(int value);
    using ByteProc = void(WINAPI*)(unsigned char value);
    using TextProc = void(WINAPI*)(const char* text);
    using VersionExProc = void(WINAPI*)(int major, int minor, int build, int revision);
    using MultiActionProc = void(WINAPI*)(const int* ids, int count, unsigned char flag);
    using IntResultProc = int(WINAPI*)(int value);
    using HttpPostProc = int(WINAPI*)(const char* url, const char* body, int length, bool flag);

    BoolProc stat_init = nullptr;
    Proc stat_proxy = nullptr;
    AddrProc stat_dispatch_addr = nullptr;
    AddrProc stat_online_addr = nullptr;
    AddrProc stat_action_addr = nullptr;
    AddrProc stat_install_addr = nullptr;
    AddrProc stat_loginout_addr = nullptr;
    IntProc stat_unionid = nullptr;
    ByteProc stat_appid = nullptr;
    IntProc stat_level = nullptr;
    TextProc stat_version = nullptr;
    VersionExProc stat_version_ex = nullptr;
    Proc stat_online = nullptr;
    Proc stat_offline = nullptr;
    IntProc stat_action = nullptr;
    MultiActionProc stat_mutilaction = nullptr;
    IntResultProc stat_install = nullptr;
    IntProc stat_close = nullptr;
    Proc stat_app_install = nullptr;
    HttpPostProc stat_http_post = nullptr;
};

// Binds the 20 exports of module by name, in the order above. A missing export stays null
// (and is logged); callers skip null ones.
StatExports BindStatExports(HMODULE module);

}  // namespace stats
