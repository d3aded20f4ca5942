-- The uninstall procedure the installer carries (scripts/uninstall.lua), run in the engine
-- after the shipped settings as the product's uninstaller runs it, over an install made
-- up here: it takes away the registry entries, the shortcuts and the install folder.
-- (tests/install/uninstall_test.cpp runs it through Uninstall.exe after a real install.)
local root = debug.getinfo(1, "S").source:match("^@(.-)\\+tests\\+install\\+[^\\]+$")
assert(root, "run from the source tree")
dofile(root .. "\\scripts\\global_var.lua")
-- The build puts the payload's file list before the script; here the made-up install's.
installed_files = {global_main_app_name, "shell\\VizivAzare.txt"}
dofile(root .. "\\scripts\\uninstall.lua")

local run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
local folder = Lua_ExpandEnv("%TEMP%") .. "\\uninstall-standin-" .. os.time()
local main_exe = folder .. "\\" .. global_main_app_name
local menu_folder = "%COMMPROGRAMS%\\" .. global_product_name
local desktop_link = "%DESKTOP%\\" .. global_product_name .. ".lnk"

-- What an install leaves behind.
assert(Lua_CreateDirectory(folder .. "\\shell"))
for _, name in ipairs({global_main_app_name, "shell\\VizivAzare.txt"}) do
  local f = assert(io.open(folder .. "\\" .. name, "wb"))
  f:write("installed")
  f:close()
end
Lua_RegAdd("HKLM", global_uninst_sub_key, "InstallLocation", "REG_SZ", folder, true)
Lua_RegAdd("HKLM", global_reg_sub_key, "AppPath", "REG_SZ", folder, true)
Lua_RegAdd("HKCU", global_reg_sub_key, "AppPath", "REG_SZ", folder, true)
Lua_RegAdd("HKCU", global_reg_sub_key, "UnionId", "REG_DWORD", 26300, true)
Lua_RegAdd("HKCU", run_key, "ZUZeved", "REG_SZ", main_exe .. " /auto", true)
Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
Lua_RegVarByCSIDL("DESKTOP", 16)
assert(Lua_CreateShortcut(main_exe, menu_folder .. "\\" .. global_product_name .. ".lnk", "/menu"))
assert(Lua_CreateShortcut(main_exe, desktop_link))
-- Lua_PathFileExists takes paths as they are: expand the variables first.
local function exists(path)
  return Lua_PathFileExists(Lua_ExpandEnv(path))
end
assert(exists(menu_folder) and exists(desktop_link))

ORVSE_BeforeInit()
assert(global_install_path == folder, tostring(global_install_path))
ORVSE_OnUninstall()
ORVSE_AfterUnintall()
ORVSE_FeedBack()

assert(Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation") == nil)
assert(Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath") == nil)
assert(Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath") == nil)
assert(Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId") == nil)
assert(Lua_RegQuery("HKCU", run_key, "ZUZeved") == nil)
assert(not exists(menu_folder), "start-menu folder left")
assert(not exists(desktop_link), "desktop link left")
assert(not Lua_PathFileExists(folder), "install folder left")

-- Run again, nothing is installed: it says so and touches nothing.
take_debug_lines()
ORVSE_BeforeInit()
assert(global_install_path == nil)
ORVSE_OnUninstall()
ORVSE_AfterUnintall()
local said = false
for _, line in ipairs(take_debug_lines()) do
  said = said or line:find("not installed", 1, true) ~= nil
end
assert(said, "no note that nothing is installed")
