-- Lua_UnCompress7z's argument rules, run by the engine's test runner, which carries no "_7Z"
-- resource: resource mode fails there with the LoadResource message, file mode does not.
local temp = os.getenv("TEMP")
assert(temp and #temp > 0, "TEMP is not set")
take_debug_lines()

-- One argument or six: nothing is done and the answer is false.
assert(Lua_UnCompress7z("APP.7Z") == false)
assert(Lua_UnCompress7z("APP.7Z", temp, true, nil, nil, 6) == false)
local lines = take_debug_lines()
assert(#lines == 2 and lines[1] == "ky Fun:Lua_UnCompress7z, Description: 1 arguments, 2 to 5 expected.\r\n"
       and lines[2] == "ky Fun:Lua_UnCompress7z, Description: 6 arguments, 2 to 5 expected.\r\n",
       table.concat(lines, "|"))

-- Only the boolean true means file mode; 1 and "true" ask for a resource.
for _, flag in ipairs({1, "true", 0}) do
  assert(Lua_UnCompress7z("no-such.7z", temp, flag) == false)
  lines = take_debug_lines()
  assert(#lines == 1 and lines[1] == "ky Fun:Lua_UnCompress7z ,LoadResource failed!\r\n",
         tostring(flag) .. ": " .. table.concat(lines, "|"))
end
assert(Lua_UnCompress7z("no-such.7z", temp, true) == false)
lines = take_debug_lines()
assert(#lines == 1 and lines[1]:find("Description:no-such.7z it's not exists!", 1, true), table.concat(lines, "|"))

-- A missing target folder is named before anything else happens.
assert(Lua_UnCompress7z("APP.7Z", temp .. "\\no-such-folder") == false)
lines = take_debug_lines()
assert(#lines == 1 and lines[1] == "ky Fun:Lua_UnCompress7z, Description:" .. temp ..
       "\\no-such-folder it's not exists!\r\n", table.concat(lines, "|"))

-- A callback in the wrong place is not taken, and no arguments are left behind.
assert(select("#", Lua_UnCompress7z("x", temp, false, print, 5)) == 1)
