-- Run by with_drive.sh, which adds drive Y: holding a folder of the Program Files name:
-- the folder on that other fixed drive is preferred.
local pf = Lua_ExpandEnv("%ProgramFiles%\\")
assert(pf:sub(2, 3) == ":\\", pf)
local got = Lua_GetDriverInstallPath()
assert(got == "Y:" .. pf:sub(3), got)
