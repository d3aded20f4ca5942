-- Existence tests, unique names and temporary names.
local temp = os.getenv("TEMP")
local root = temp .. "\\h3_names"
Lua_DelFileRecursive(root)
assert(Lua_CreateDirectory(root))
local function write(path)
  local f = assert(io.open(path, "wb")); f:write("x"); f:close()
end

-- Lua_PathFileExists: files and folders, no expansion, wrong types read as "".
write(root .. "\\file.txt")
assert(Lua_PathFileExists(root .. "\\file.txt") == true)
assert(Lua_PathFileExists(root) == true)
assert(Lua_PathFileExists(root .. "\\none.txt") == false)
assert(Lua_PathFileExists("%TEMP%") == false)
assert(Lua_PathFileExists(WString.New(nil, root)) == false)
assert(Lua_PathFileExists() == false)

-- Lua_PathYetAnotherMakeUniqueName: a name in the same folder that does not exist yet.
local unique = Lua_PathYetAnotherMakeUniqueName(root .. "\\file.txt")
assert(unique == root .. "\\file (2).txt", unique)
assert(not Lua_PathFileExists(unique))
write(unique)
local third = Lua_PathYetAnotherMakeUniqueName(root .. "\\file.txt")
assert(third == root .. "\\file (3).txt", third)
-- The scripts' own pattern: a temporary file, then a unique name beside it.
local tmp = Lua_GetTempFileName(root, "JsZip")
local beside = Lua_PathYetAnotherMakeUniqueName(tmp)
assert(beside ~= tmp and not Lua_PathFileExists(beside), beside)
assert(beside:sub(1, #root + 1) == root .. "\\", beside)
-- A name that does not exist yet comes back usable (not existing, same folder).
local fresh = Lua_PathYetAnotherMakeUniqueName(root .. "\\sha000001.tmp")
assert(fresh:sub(1, #root + 1) == root .. "\\" and not Lua_PathFileExists(fresh), fresh)
-- No expansion; nothing to make unique gives the empty text.
assert(Lua_PathYetAnotherMakeUniqueName("") == "")
assert(Lua_PathYetAnotherMakeUniqueName("C:\\") == "")
-- A folder named with a trailing backslash gets a new name beside it.
local folder_unique = Lua_PathYetAnotherMakeUniqueName(root .. "\\")
assert(folder_unique == root .. " (2)", folder_unique)

-- Lua_GetTempPath: the local application-data folder without a trailing backslash.
local local_app_data = os.getenv("LOCALAPPDATA")
assert(Lua_GetTempPath() == local_app_data, Lua_GetTempPath())
assert(Lua_GetTempPath():sub(-1) ~= "\\")

-- Lua_GetTempFileName: three letters of the prefix, hexadecimal digits, ".tmp"; the file exists.
take_debug_lines()
local cases = {
  {"%TEMP%\\h3_names", "abcdef", "abc"},
  {root, "", ""},
  {root, 7, "7"},
}
for _, c in ipairs(cases) do
  local name = Lua_GetTempFileName(c[1], c[2])
  assert(name, "no name for " .. tostring(c[2]))
  local file = name:match("^" .. root:gsub("%p", "%%%0") .. "\\(.*)$")
  assert(file and file:match("^" .. c[3] .. "%x+%.tmp$"), name)
  assert(Lua_PathFileExists(name))
end
assert(Lua_GetTempFileName(root .. "\\no\\such\\folder", "abc") == nil)
assert(#take_debug_lines() == 0)

Lua_DelFileRecursive(root)
assert(not Lua_PathFileExists(root))
