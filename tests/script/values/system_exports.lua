-- Exports of Windows' own DLLs, called the way the install script calls them.

local exports = assert(DllManager.Load("values_test_exports.dll"))

-- kernel32
local pid, err = GLibTab.Kernel32:Get("GetCurrentProcessId", "int")()
assert(pid == exports:Get("ProcessIdSeenByDll", "uint")() and pid > 0)
assert(type(err) == "number" and err >= 0 and err <= 4294967295)
local result, sleepErr = GLibTab.Kernel32:Get("Sleep")(10)
assert(result == nil and type(sleepErr) == "number")

-- The install script's pattern: a 4-byte buffer as the out-parameter. A 64-bit process has
-- no redirection to disable: Windows answers FALSE and ERROR_INVALID_FUNCTION and writes
-- nothing (the 8-byte value it would write otherwise would not fit).
local disable = GLibTab.kernel32:Get("Wow64DisableWow64FsRedirection", "int")
local revert = GLibTab.kernel32:Get("Wow64RevertWow64FsRedirection", "int")
local old = RawBuffer.New(4)
old:OffsetSetAsUInt32(0, 0x5A5A5A5A)
local ok, disableErr = disable(old)
assert(ok == 0 and disableErr == 1, "Wow64DisableWow64FsRedirection: " .. ok .. ", " .. disableErr)
assert(old:OffsetGetAsUInt32(0) == 0x5A5A5A5A)
local reverted, revertErr = revert(old:OffsetGetAsUInt32(0))
assert(reverted == 0 and revertErr == 1)

-- shlwapi with an AString path, as the script passes it.
local here = debug.getinfo(1, "S").source:sub(2)
local exists = GLibTab.Shlwapi:Get("PathFileExistsA", "int")
assert(exists(AString.New(nil, here)) == 1)
assert(exists(AString.New(nil, here .. ".missing")) == 0)
assert(exists(AString.New(nil, "")) == 0)

-- user32 with WString arguments and nil.
local make = exports:Get("MakeWindow", "ptr")
local window = make(WString.New(nil, "H2ValuesTestClass"), WString.New(nil, "值测试窗口"))
local handle = exports:Get("Identity", "int")(window)
assert(handle ~= 0, "the test window was not created")
local find = GLibTab.User32:Get("FindWindowW", "int")
assert(find(WString.New(nil, "H2ValuesTestClass"), nil) == handle)
assert(find(nil, WString.New(nil, "值测试窗口")) == handle)
assert(find(WString.New(nil, "H2ValuesTestClass"), WString.New(nil, "值测试窗口")) == handle)
assert(find(WString.New(nil, "H2ValuesTestClass"), WString.New(nil, "other")) == 0)
assert(find(WString.New(nil, "H2NoSuchClass"), nil) == 0)
assert(exports:Get("DestroyMadeWindow", "bool")(window) == true)
assert(find(WString.New(nil, "H2ValuesTestClass"), nil) == 0)

-- shell32: no result, a last error all the same.
local notified, notifyErr = GLibTab.shell32:Get("SHChangeNotify", "void")(134217728, 3, 0, 0)
assert(notified == nil and type(notifyErr) == "number")
