// Host functions for the registry, shortcuts, COM registration and special-folder variables.
#include "script/host_functions.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <optional>
#include <vector>

#include "platform/com_support.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/shell_launch.h"
#include "platform/unique_resource.h"
#include "script/host_conventions.h"
#include "script/install_journal.h"
#include "script/machine_wide_steps.h"
#include "script/orv_script_engine.h"
#include "script/registry_tree.h"
#include "script/registry_values.h"
#include "script/shortcut_files.h"

namespace script {
namespace {

// A key, a value, or a whole tree that is not there any more counts as deleted.
bool Gone(LONG result) { return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND; }

// REG_SZ and REG_EXPAND_SZ as stored (unexpanded), cut at the first zero unit; a stored text
// without its terminator is read safely.
std::optional<std::wstring> QueryText(HKEY key, const std::wstring& valueName, DWORD size) {
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text.data());
}

std::optional<DWORD> QueryDword(HKEY key, const std::wstring& valueName) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// Two arguments: the key with everything below it.
bool DeleteKey(const std::wstring& rootName, const std::wstring& subkey) {
    platform::UniqueHKey root;
    LONG result = RegOpenKeyExW(RootKeyFromName(rootName.c_str()), nullptr, 0, kRegistryAccess, root.put());
    if (result != ERROR_SUCCESS) {
        platform::DebugLine(L"OpenKey %s failed, errcode: %ld\r\n", rootName.c_str(), result);
        return false;
    }
    if (InstallJournal* journal = ActiveJournal()) journal->WillDeleteKey(RootKeyFromName(rootName.c_str()), subkey);
    result = DeleteKeyTree(root.get(), subkey.c_str());
    if (result != ERROR_SUCCESS) platform::DebugLine(L"DeleteSubKey %s failed, errcode: %ld", subkey.c_str(), result);
    return Gone(result);
}

bool DeleteValue(const std::wstring& rootName, const std::wstring& subkey, const std::wstring& valueName) {
    platform::UniqueHKey key;
    LONG result = RegOpenKeyExW(RootKeyFromName(rootName.c_str()), subkey.c_str(), 0, kRegistryAccess, key.put());
    if (result != ERROR_SUCCESS) return Gone(result);
    if (InstallJournal* journal = ActiveJournal())
        journal->WillChangeValue(RootKeyFromName(rootName.c_str()), subkey, valueName);
    result = RegDeleteValueW(key.get(), valueName.c_str());
    platform::DebugLine(L"Delete Value %s, %s, %s", rootName.c_str(), subkey.c_str(), valueName.c_str());
    return Gone(result);
}

}  // namespace

int Lua_RegQuery(lua_State* L) {
    std::wstring rootName = ArgText(L, 1), subkey = ArgText(L, 2), valueName = ArgText(L, 3);
    platform::UniqueHKey key;
    if (RegOpenKeyExW(RootKeyFromName(rootName.c_str()), subkey.c_str(), 0, kRegistryAccess, key.put()) !=
        ERROR_SUCCESS) {
        lua_pushnil(L);
        return 1;
    }
    DWORD type = REG_NONE, size = 0;
    RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (std::optional<std::wstring> text = QueryText(key.get(), valueName, size)) {
            PushText(L, *text);
            return 1;
        }
    } else if (type == REG_DWORD) {
        if (std::optional<DWORD> value = QueryDword(key.get(), valueName)) {
            lua_pushnumber(L, static_cast<lua_Number>(*value));
            return 1;
        }
    }
    lua_pushnil(L);
    return 1;
}

// True when the value was written, or exists and is kept; false when nothing could be written
// (no key, an unknown type name, binary text that is not hexadecimal, a refused write).
int Lua_RegAdd(lua_State* L) {
    std::wstring rootName = ArgText(L, 1), subkey = ArgText(L, 2), valueName = ArgText(L, 3);
    EndIfMachineRegistry(L"Lua_RegAdd", rootName, subkey);
    platform::UniqueHKey key;
    InstallJournal* journal = ActiveJournal();
    if (journal) journal->WillCreateKey(RootKeyFromName(rootName.c_str()), subkey);
    if (RegCreateKeyExW(RootKeyFromName(rootName.c_str()), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        kRegistryAccess, nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return PushBoolean(L, false);
    if (!ArgFlag(L, 6) &&
        RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND)
        return PushBoolean(L, true);
    std::wstring typeName = ArgText(L, 4);
    std::optional<RegistryData> data = RegistryDataFromArg(L, typeName, 5);
    if (!data) {
        platform::DebugLine(L"RegAdd %s, %s: type %s or its data not understood, nothing written\r\n",
                            subkey.c_str(), valueName.c_str(), typeName.c_str());
        return PushBoolean(L, false);
    }
    if (journal) journal->WillChangeValue(RootKeyFromName(rootName.c_str()), subkey, valueName);
    LONG result = RegSetValueExW(key.get(), valueName.c_str(), 0, data->type, data->bytes.data(),
                                 static_cast<DWORD>(data->bytes.size()));
    return PushBoolean(L, result == ERROR_SUCCESS);
}

// Exactly two arguments delete the key; any other count one value (a missing third argument
// names the key's default value). True when what was named is gone.
int Lua_RegDel(lua_State* L) {
    std::wstring rootName = ArgText(L, 1), subkey = ArgText(L, 2);
    EndIfMachineRegistry(L"Lua_RegDel", rootName, subkey);
    if (lua_gettop(L) == 2) return PushBoolean(L, DeleteKey(rootName, subkey));
    return PushBoolean(L, DeleteValue(rootName, subkey, ArgText(L, 3)));
}

int Lua_CreateShortcut(lua_State* L) {
    platform::ScopedCoInitialize com;
    std::wstring target = ArgText(L, 1);
    std::wstring linkPath = ExpandPath(ArgText(L, 2));
    if (InstallJournal* journal = ActiveJournal()) journal->WillCreateFolder(platform::FolderOf(linkPath));
    JournalBeforeWrite(linkPath);
    platform::CreateParentFolder(linkPath);
    if (PathIsURLW(target.c_str())) return PushBoolean(L, SaveInternetShortcut(target, linkPath));
    ShellLinkProperties link;
    link.target = ExpandPath(target);
    // Arguments and description only from a call with four or more arguments.
    if (lua_gettop(L) >= 4) {
        if (!lua_isnil(L, 3)) link.arguments = ArgText(L, 3);
        if (!lua_isnil(L, 4)) link.description = ArgText(L, 4);
    }
    return PushBoolean(L, SaveShellLink(link, linkPath));
}

// Runs the library's own registration entry point inside this process.
int Lua_RegSvr32(lua_State* L) {
    platform::ScopedOleInitialize ole;
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) {
        ReportNotExists(L"Lua_RegSvr32", path);
        return PushBoolean(L, false);
    }
    platform::UniqueModule library(LoadLibraryW(path.c_str()));
    if (!library) {
        REPORT_FAILURE_DESCRIBED(L"Fun:%s, Description: LoadLibrary %s Failed!\r\n", L"Lua_RegSvr32", path.c_str());
        return PushBoolean(L, false);
    }
    EndIfPerUser(L"Lua_RegSvr32", L"register " + path + L" (a library's own registration is the machine's)");
    const char* entryName = ArgFlag(L, 2) ? "DllRegisterServer" : "DllUnregisterServer";
    if (InstallJournal* journal = ActiveJournal()) journal->WillRegisterLibrary(path, ArgFlag(L, 2) ? L"/s" : L"/u /s");
    using EntryPoint = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(library.get(), entryName)));
    if (!entry) return PushBoolean(L, false);
    return PushBoolean(L, SUCCEEDED(entry()));
}

// Starts the system's regsvr32 (by its full path: a bare name would also find a program of
// that name in the installer's own folder) hidden, without waiting for it.
int Lua_RegistDll(lua_State* L) {
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) {
        ReportNotExists(L"Lua_RegistDll", path);
        return PushBoolean(L, false);
    }
    EndIfPerUser(L"Lua_RegistDll", L"register " + path + L" (regsvr32 registers for the machine)");
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    std::wstring program = std::wstring(system) + L"\\regsvr32.exe";
    std::wstring commandLine = L"regsvr32 " + ArgText(L, 2) + L" \"" + path + L"\"";
    if (InstallJournal* journal = ActiveJournal()) journal->WillRegisterLibrary(path, ArgText(L, 2));
    if (!platform::StartProgram(program, commandLine, SW_HIDE)) {
        platform::DebugLine(L"reg failed!!! %d", static_cast<int>(GetLastError()));
        return PushBoolean(L, false);
    }
    return PushBoolean(L, true);
}

int Lua_RegVarByCSIDL(lua_State* L) {
    int csidl = ArgInteger(L, 2);
    wchar_t folder[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, folder, csidl, FALSE)) {
        REPORT_FAILURE_DESCRIBED(L"SHGetSpecialFolderPathW csidl=%d failed!\r\n", csidl);
        return PushBoolean(L, false);
    }
    if (!SetEnvironmentVariableW(ArgText(L, 1).c_str(), folder)) {
        REPORT_FAILURE(L"SetEnvironmentVariableW failed!");
        return PushBoolean(L, false);
    }
    return PushBoolean(L, true);
}

}  // namespace script
