-- Lua_RegAdd, Lua_RegQuery and Lua_RegDel in a scratch key of HKCU.
local key = "Software\\InstallerTests\\h3_registry_lua"
Lua_RegDel("HKCU", key)
take_debug_lines()

-- Writes and reads back: {type, data, expected read-back}
local temp = os.getenv("TEMP")
local cases = {
  {"REG_SZ", "%TEMP%\\x", temp .. "\\x"},           -- REG_SZ data is expanded
  {"REG_EXPAND_SZ", "%TEMP%\\x", "%TEMP%\\x"},      -- REG_EXPAND_SZ comes back as stored
  {"REG_SZ", "中文 text", "中文 text"},
  {"REG_SZ", 12, "12"},
  {"REG_DWORD", 7, 7},
  {"REG_DWORD", -1, 4294967295},
  {"REG_DWORD", "42", 42},
  {"REG_BINARY", "0A0b1", nil},                     -- written, but not a type RegQuery reads
}
for i, c in ipairs(cases) do
  local name = "v" .. i
  assert(Lua_RegAdd("HKCU", key, name, c[1], c[2], false) == true, name)
  local got = Lua_RegQuery("HKCU", key, name)
  assert(got == c[3], name .. ": " .. tostring(got))
end

-- overwrite false keeps an existing value; true replaces it.
assert(Lua_RegAdd("HKCU", key, "v1", "REG_SZ", "other", false) == true)
assert(Lua_RegQuery("HKCU", key, "v1") == temp .. "\\x")
assert(Lua_RegAdd("HKCU", key, "v1", "REG_DWORD", 3, 0) == true)  -- 0 is true: overwrite
assert(Lua_RegQuery("HKCU", key, "v1") == 3)

-- Type names are case-sensitive; an unknown one writes nothing and says so.
assert(Lua_RegAdd("HKCU", key, "lower", "reg_dword", 1, true) == false)
assert(Lua_RegQuery("HKCU", key, "lower") == nil)
assert(Lua_RegAdd("HKCU", key, "bad", "REG_BINARY", "0G", true) == false)
assert(#take_debug_lines() == 2)

-- The default value of a key has the empty name; a missing value argument names it.
assert(Lua_RegAdd("HKCU", key .. "\\def", "", "REG_SZ", "default text", true))
assert(Lua_RegQuery("HKCU", key .. "\\def", "") == "default text")
assert(Lua_RegQuery("HKCU", key .. "\\def") == "default text")

-- Unknown roots (names are case-sensitive), missing keys and values read as nil.
assert(Lua_RegQuery("hkcu", key, "v1") == nil)
assert(Lua_RegQuery("HKCU", key .. "\\missing", "v1") == nil)
assert(Lua_RegQuery("HKCU", key, "missing") == nil)
assert(Lua_RegAdd("HKXX", key, "v1", "REG_SZ", "x", true) == false)

-- Three arguments delete one value; a nil third argument the default value, not the key.
assert(Lua_RegDel("HKCU", key, "v2") == true)
assert(Lua_RegQuery("HKCU", key, "v2") == nil and Lua_RegQuery("HKCU", key, "v3") == "中文 text")
local lines = take_debug_lines()
assert(lines[1] == "ky Delete Value HKCU, " .. key .. ", v2", lines[1])
assert(Lua_RegAdd("HKCU", key .. "\\def", "keep", "REG_DWORD", 1, true))
assert(Lua_RegDel("HKCU", key .. "\\def", nil) == true)
assert(Lua_RegQuery("HKCU", key .. "\\def", "") == nil)
assert(Lua_RegQuery("HKCU", key .. "\\def", "keep") == 1)
take_debug_lines()
-- A value that is not there is deleted already; a missing key too, silently.
assert(Lua_RegDel("HKCU", key, "never") == true)
assert(Lua_RegDel("HKCU", key .. "\\nokey", "never") == true)
assert(#take_debug_lines() == 1)

-- Two arguments delete a three-level tree with values at every level.
for _, sub in ipairs({"\\t", "\\t\\a", "\\t\\a\\b", "\\t\\a\\c", "\\t\\d"}) do
  assert(Lua_RegAdd("HKCU", key .. sub, "x", "REG_SZ", sub, true))
end
assert(Lua_RegDel("HKCU", key .. "\\t") == true)
assert(Lua_RegQuery("HKCU", key .. "\\t", "x") == nil)
assert(Lua_RegQuery("HKCU", key .. "\\t\\a\\b", "x") == nil)
assert(Lua_RegQuery("HKCU", key, "v3") == "中文 text")  -- the parent is untouched
assert(#take_debug_lines() == 0)

-- A missing key: true, with the failure line and code 2.
assert(Lua_RegDel("HKCU", key .. "\\t") == true)
lines = take_debug_lines()
assert(#lines == 1 and lines[1] == "ky DeleteSubKey " .. key .. "\\t failed, errcode: 2", lines[1])

-- An empty subkey would name the root itself: refused, nothing deleted.
assert(Lua_RegDel("HKCU", "") == false)
assert(Lua_RegDel("HKCU", "\\") == false)
assert(Lua_RegDel("HKCU", nil) == false)
assert(Lua_RegQuery("HKCU", key, "v3") == "中文 text")
lines = take_debug_lines()
assert(#lines == 3 and lines[1] == "ky DeleteSubKey  failed, errcode: 87", lines[1])
-- An unknown root cannot be opened.
assert(Lua_RegDel("hkcu", key) == false)
lines = take_debug_lines()
assert(lines[1] == "ky OpenKey hkcu failed, errcode: 6\r\n", lines[1])

assert(Lua_RegDel("HKCU", key) == true)
assert(Lua_RegQuery("HKCU", key, "v3") == nil)
