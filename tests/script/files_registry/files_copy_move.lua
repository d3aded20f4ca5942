-- Lua_CreateDirectory, Lua_CopyFile, Lua_MoveFile and Lua_RenameFile on the real file system:
-- files, folders, missing sources, missing destination folders, replacing targets.
local root = os.getenv("TEMP") .. "\\h3_copy_move"
Lua_DelFileRecursive(root)
take_debug_lines()

local function write(path, text)
  local f = assert(io.open(path, "wb")); f:write(text); f:close()
end
local function read(path)
  local f = io.open(path, "rb"); if not f then return nil end
  local text = f:read("*a"); f:close(); return text
end
local function lines_equal(expected)
  local got = take_debug_lines()
  assert(#got == #expected, "expected " .. #expected .. " debug lines, got " .. #got .. ": " .. table.concat(got, "|"))
  for i = 1, #expected do
    assert(got[i] == expected[i], "debug line " .. i .. ": '" .. got[i] .. "' ~= '" .. expected[i] .. "'")
  end
end

-- Lua_CreateDirectory: three missing levels, then the existing folder, then an existing file.
local deep = root .. "\\a\\b\\c"
assert(Lua_CreateDirectory(deep) == true)
assert(Lua_PathFileExists(root .. "\\a\\b\\c"))
lines_equal({"ky Create Directory " .. deep .. "!\r\n"})
assert(Lua_CreateDirectory(deep) == true)
lines_equal({})
write(root .. "\\plain.txt", "plain")
assert(Lua_CreateDirectory(root .. "\\plain.txt") == true)
lines_equal({})
-- A file in the way of a level cannot become a folder: false with the not-exists message.
assert(Lua_CreateDirectory(root .. "\\plain.txt\\sub") == false)
lines_equal({"ky Fun:Lua_CreateDirectory, Description:" .. root .. "\\plain.txt\\sub it's not exists!\r\n"})
-- A name in the Chinese range crosses the UTF-8 boundary intact.
assert(Lua_CreateDirectory(root .. "\\安装目录") == true)
assert(Lua_PathFileExists(root .. "\\安装目录"))
take_debug_lines()

-- %NAME% expansion: defined names expand, undefined ones stay as written.
assert(Lua_CreateDirectory("%TEMP%\\h3_copy_move\\expanded") == true)
assert(Lua_PathFileExists(root .. "\\expanded"))
assert(Lua_CreateDirectory(root .. "\\%H3_NOT_DEFINED_ANYWHERE%") == true)
assert(Lua_PathFileExists(root .. "\\%H3_NOT_DEFINED_ANYWHERE%"))
lines_equal({"ky Create Directory " .. root .. "\\expanded!\r\n",
             "ky Create Directory " .. root .. "\\%H3_NOT_DEFINED_ANYWHERE%!\r\n"})

-- Copy and move: {function, name, verb, keeps source}
local transfers = {
  {Lua_CopyFile, "Lua_CopyFile", "Copy", true},
  {Lua_MoveFile, "Lua_MoveFile", "Move", false},
}
for _, t in ipairs(transfers) do
  local fn, name, verb, keeps = t[1], t[2], t[3], t[4]
  local dir = root .. "\\" .. verb
  assert(Lua_CreateDirectory(dir))
  take_debug_lines()

  -- A file to a new name in folders that do not exist yet.
  local src, dst = dir .. "\\src.txt", dir .. "\\new1\\new2\\dst.txt"
  write(src, verb .. " data")
  assert(fn(src, dst) == true, verb .. " to missing folders")
  assert(read(dst) == verb .. " data")
  assert(Lua_PathFileExists(src) == keeps)
  lines_equal({"ky " .. verb .. " " .. src .. " to " .. dst .. " !"})

  -- A file onto an existing folder lands inside it under its own name.
  write(src, "into folder")
  assert(fn(src, dir .. "\\new1") == true)
  assert(read(dir .. "\\new1\\src.txt") == "into folder")
  take_debug_lines()

  -- A folder with its contents.
  assert(fn(dir .. "\\new1", dir .. "\\tree") == true)
  assert(read(dir .. "\\tree\\new2\\dst.txt") == verb .. " data")
  assert(read(dir .. "\\tree\\src.txt") == "into folder")
  assert(Lua_PathFileExists(dir .. "\\new1") == keeps)
  take_debug_lines()

  -- A missing source: false, the not-exists message naming the function, nothing created.
  assert(fn(dir .. "\\missing.txt", dir .. "\\never.txt") == false)
  assert(not Lua_PathFileExists(dir .. "\\never.txt"))
  lines_equal({"ky Fun:" .. name .. ", Description:" .. dir .. "\\missing.txt it's not exists!\r\n"})

  -- Sources given through %TEMP%.
  write(dir .. "\\env.txt", "env")
  assert(fn("%TEMP%\\h3_copy_move\\" .. verb .. "\\env.txt", "%TEMP%\\h3_copy_move\\" .. verb .. "\\env2.txt"))
  assert(read(dir .. "\\env2.txt") == "env")
  lines_equal({"ky " .. verb .. " " .. dir .. "\\env.txt to " .. dir .. "\\env2.txt !"})
end

-- Shell failures: {function, verb}; a destination below a file cannot be made. Both say so
-- and give the shell's code; the source stays.
write(root .. "\\blocker", "a file where a folder is needed")
for _, f in ipairs({{Lua_MoveFile, "Move"}, {Lua_CopyFile, "Copy"}}) do
  local src, dst = root .. "\\plain.txt", root .. "\\blocker\\sub\\x.txt"
  assert(f[1](src, dst) == false, f[2])
  local got = take_debug_lines()
  assert(got[#got - 1] == "ky " .. f[2] .. " " .. src .. " to " .. dst .. " failed!", got[#got - 1])
  assert(got[#got]:match("^ky SHFileOperation error code : 0x%x+\r\n$"), got[#got])
  assert(Lua_PathFileExists(src))
end

-- Copy onto an existing file replaces it without asking.
write(root .. "\\one.txt", "one"); write(root .. "\\two.txt", "two")
assert(Lua_CopyFile(root .. "\\one.txt", root .. "\\two.txt") == true)
assert(read(root .. "\\two.txt") == "one")
take_debug_lines()

-- Lua_RenameFile: {old, new, expected result}
write(root .. "\\r1.txt", "r1"); write(root .. "\\r2.txt", "r2")
assert(Lua_RenameFile(root .. "\\r1.txt", root .. "\\r2.txt") == true, "replaces an existing file")
assert(read(root .. "\\r2.txt") == "r1" and not Lua_PathFileExists(root .. "\\r1.txt"))
lines_equal({"ky MoveFile " .. root .. "\\r1.txt to " .. root .. "\\r2.txt !"})
assert(Lua_RenameFile(root .. "\\a", root .. "\\renamed") == true, "renames a folder")
assert(Lua_PathFileExists(root .. "\\renamed\\b\\c"))
take_debug_lines()
assert(Lua_RenameFile(root .. "\\gone.txt", root .. "\\r3.txt") == false)
lines_equal({"ky Fun:Lua_RenameFile, Description:" .. root .. "\\gone.txt it's not exists!\r\n"})
-- Renaming does not create folders: false with the failure line, the source stays.
assert(Lua_RenameFile(root .. "\\r2.txt", root .. "\\no\\r2.txt") == false)
lines_equal({"ky MoveFile " .. root .. "\\r2.txt to " .. root .. "\\no\\r2.txt failed!"})
assert(read(root .. "\\r2.txt") == "r1")

-- Wrong argument types: a WString reads as "", a number as its text.
assert(Lua_CreateDirectory(WString.New(nil, root)) == false)
lines_equal({"ky Fun:Lua_CreateDirectory, Description: it's not exists!\r\n"})
assert(Lua_CopyFile(nil, root .. "\\x") == false)
lines_equal({"ky Fun:Lua_CopyFile, Description: it's not exists!\r\n"})
local temp = Lua_GetTempFileName(root, 12)
assert(temp:match("\\12[0-9a-fA-F]+%.tmp$"), temp)
assert(Lua_PathFileExists(temp))

Lua_DelFileRecursive(root)
assert(not Lua_PathFileExists(root))
