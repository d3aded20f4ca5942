-- The quiet delete functions and the tree deletion on the real file system: missing paths,
-- files, folders, files held open without delete sharing (the C runtime opens files that way),
-- the failure callback and its debug lines.
local root = os.getenv("TEMP") .. "\\h3_delete"
Lua_DelFileRecursive(root)
assert(Lua_CreateDirectory(root))
take_debug_lines()

local function write(path, text)
  local f = assert(io.open(path, "wb")); f:write(text or "x"); f:close()
end
local function tree(base)
  assert(Lua_CreateDirectory(base .. "\\sub\\deeper"))
  write(base .. "\\top.txt"); write(base .. "\\sub\\mid.txt"); write(base .. "\\sub\\deeper\\low.txt")
  take_debug_lines()
end
local function has_line(lines, text)
  for _, l in ipairs(lines) do if l == text then return true end end
  return false
end

-- Missing paths count as deleted, with nothing done and nothing said.
for _, f in ipairs({Lua_DeleteFile, Lua_DeleteFileEx, Lua_DelFileRecursive, Lua_DelFileRecursiveEx,
                    Lua_DeleteFileAfterReboot}) do
  assert(f(root .. "\\missing") == true)
end
assert(#take_debug_lines() == 3)  -- the three entry lines of the recursive and reboot forms

-- Lua_DeleteFileEx and Lua_DeleteFile on a file and on a folder tree.
for _, f in ipairs({Lua_DeleteFileEx, Lua_DeleteFile}) do
  write(root .. "\\single.txt")
  assert(f(root .. "\\single.txt") == true)
  assert(not Lua_PathFileExists(root .. "\\single.txt"))
  tree(root .. "\\shell_tree")
  assert(f("%TEMP%\\h3_delete\\shell_tree") == true)
  assert(not Lua_PathFileExists(root .. "\\shell_tree"))
end
assert(#take_debug_lines() == 0)

-- Lua_DeleteFileEx on a file held open: false, no debug line, the file stays.
local locked = root .. "\\locked.txt"
local holder = assert(io.open(locked, "wb"))
assert(Lua_DeleteFileEx(locked) == false)
assert(Lua_PathFileExists(locked))
assert(#take_debug_lines() == 0)
holder:close()
assert(Lua_DeleteFileEx(locked) == true)

-- Lua_DelFileRecursive on a tree: no result value, everything gone, one line per folder.
local base = root .. "\\plain"
tree(base)
assert(select("#", Lua_DelFileRecursive(base)) == 0)
assert(not Lua_PathFileExists(base))
local lines = take_debug_lines()
assert(lines[1] == "ky Lua_DelFileRecursive" and lines[2] == "ky PathIsDirectoryW", lines[1])
assert(lines[3] == "ky ORVScriptEngine::DeleteDirectories " .. base)
assert(has_line(lines, "ky ORVScriptEngine::DeleteDirectories " .. base .. "\\sub"))
assert(has_line(lines, "ky ORVScriptEngine::DeleteDirectories " .. base .. "\\sub\\deeper"))
assert(#lines == 5)

-- On a single file.
write(root .. "\\file.txt")
assert(select("#", Lua_DelFileRecursive(root .. "\\file.txt", function() end)) == 0)
assert(not Lua_PathFileExists(root .. "\\file.txt"))
lines = take_debug_lines()
assert(#lines == 2 and lines[2] == "ky Path is file!")

-- Lua_DelFileRecursiveEx with a file held open: the callback gets its full path and 32, every
-- other entry goes, the folders on the way to it stay.
base = root .. "\\ex"
tree(base)
holder = assert(io.open(base .. "\\sub\\mid.txt", "rb"))
local calls = {}
assert(select("#", Lua_DelFileRecursiveEx(base, function(path, err)
  calls[#calls + 1] = {path, err}
  return "1"
end)) == 0)
assert(#calls == 1, #calls)
assert(calls[1][1] == base .. "\\sub\\mid.txt", calls[1][1])
assert(calls[1][2] == 32)
assert(not Lua_PathFileExists(base .. "\\top.txt"))
assert(not Lua_PathFileExists(base .. "\\sub\\deeper"))
assert(Lua_PathFileExists(base .. "\\sub\\mid.txt"))
lines = take_debug_lines()
assert(lines[1] == "ky Lua_DelFileRecursiveEx" and lines[2] == "ky PathIsDirectoryW")
assert(lines[3] == "ky ORVScriptEngine::DeleteDirectoriesEx " .. base)
-- Without a function the same call just skips the file.
assert(select("#", Lua_DelFileRecursiveEx(base)) == 0)
assert(Lua_PathFileExists(base .. "\\sub\\mid.txt"))
-- A function that is not the last argument is not a callback.
calls = {}
Lua_DelFileRecursiveEx(base, function() calls[#calls + 1] = 1 end, 5)
assert(#calls == 0)
-- A single locked file goes to the callback too.
calls = {}
Lua_DelFileRecursiveEx(base .. "\\sub\\mid.txt", function(path, err) calls[#calls + 1] = {path, err} end)
assert(#calls == 1 and calls[1][1] == base .. "\\sub\\mid.txt" and calls[1][2] == 32)
holder:close()
take_debug_lines()
assert(Lua_DelFileRecursiveEx(base, function(path) error("not expected for " .. path) end) == nil)
assert(not Lua_PathFileExists(base))

-- The callback's registry reference is released: a thousand calls leave the registry as it was.
local registry = debug.getregistry()
local function count() local n = 0; for _ in pairs(registry) do n = n + 1 end; return n end
local before = count()
for _ = 1, 1000 do Lua_DelFileRecursiveEx(root .. "\\missing", function() end) end
assert(count() <= before + 1, count() .. " vs " .. before)
take_debug_lines()

-- Lua_DeleteFileAfterReboot on an existing file: registered (true), the file still there.
write(root .. "\\later.txt")
assert(Lua_DeleteFileAfterReboot("%TEMP%\\h3_delete\\later.txt") == true)
assert(Lua_PathFileExists(root .. "\\later.txt"))
assert(take_debug_lines()[1] == "ky Lua_DeleteFileAfterReboot")

Lua_DelFileRecursive(root)
assert(not Lua_PathFileExists(root))
