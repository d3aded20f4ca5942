-- Environment and system queries: version, WOW64, module paths, expansion, default folder,
-- and Lua_Logout without a file logger.

assert(Lua_GetOSVersion() == 6, "Wine (like Windows 7 and every later Windows without a manifest) reports 6")
assert(Lua_IsWow64() == false, "a 64-bit process is not WOW64")

-- Module paths.
local function lower(s) return string.lower(s) end
local own = Lua_GetModuleFileName()
assert(lower(own):find("\\lua_test_runner%.exe$"), own)
assert(Lua_GetModuleFileName("h5_module_that_is_not_loaded.dll") == own)
assert(Lua_GetModuleFileName(nil) == own, "nil reads as empty text: no module, the installer")
local k32 = Lua_GetModuleFileName("kernel32")
assert(lower(k32):find("^c:\\windows\\system32\\kernel32%.dll$"), k32)
assert(lower(Lua_GetModuleFileName("KERNEL32.DLL")) == lower(k32))

-- Expansion reads the last argument; undefined names stay as written; non-text reads as "".
local temp = os.getenv("TEMP")
assert(temp and #temp > 0)
local cases = {
  {{"%TEMP%"}, temp},
  {{"%TEMP%\\x.txt"}, temp .. "\\x.txt"},
  {{"a", "%TEMP%"}, temp},
  {{"%H5_UNDEFINED_VAR%\\y"}, "%H5_UNDEFINED_VAR%\\y"},
  {{12}, "12"},
  {{}, ""},
  {{{}}, ""},
  {{"%TEMP%", true}, ""},
  {{"plain"}, "plain"},
}
for i, case in ipairs(cases) do
  local got = Lua_ExpandEnv(table.unpack(case[1]))
  assert(got == case[2], "case " .. i .. ": got '" .. tostring(got) .. "'")
end

-- The Program Files folder with its backslash; no other fixed drive here has one.
local pf = Lua_ExpandEnv("%ProgramFiles%\\")
assert(pf:sub(-1) == "\\" and #pf > 3, pf)
assert(Lua_GetDriverInstallPath() == pf, Lua_GetDriverInstallPath())
-- Taken from the system, not the environment: a ProgramFiles any program of the user can set
-- (HKCU\Environment; here the Documents folder, CSIDL_PERSONAL) does not move it.
assert(Lua_RegVarByCSIDL("ProgramFiles", 5))
local documents = Lua_ExpandEnv("%ProgramFiles%\\")
assert(documents ~= pf, documents)
assert(Lua_GetDriverInstallPath() == pf, Lua_GetDriverInstallPath())
assert(Lua_RegVarByCSIDL("ProgramFiles", 38))  -- CSIDL_PROGRAM_FILES, as before
assert(Lua_ExpandEnv("%ProgramFiles%\\") == pf)

-- Without a file logger the text goes to the debug output only, as one line with the tag.
take_debug_lines()
Lua_Logout("abc")
Lua_Logout("\228\184\173\230\150\135 100%s")
local lines = take_debug_lines()
assert(#lines == 2, #lines)
assert(lines[1] == "ky abc", lines[1])
assert(lines[2] == "ky \228\184\173\230\150\135 100%s", lines[2])
assert(select("#", Lua_Logout("x")) == 0, "Lua_Logout returns nothing")
