-- Uninstall procedure of the product. The installer only carries it: the install writes it
-- beside the product as Uninst.dar1, and the product's own uninstaller runs it after the
-- settings copy Uninst.dar0, so the settings globals are set when these events run. It
-- takes away what the install procedure wrote, in the reverse order.

local run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
local service_name = "RUZeruzAdo"

-- The folder the install recorded; nil when the product is not installed.
local function installed_folder()
  return Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation")
    or Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath")
    or Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath")
end

function ORVSE_BeforeInit()
  Lua_Logout("uninstall ORVSE_BeforeInit")
  global_install_path = installed_folder()
end

local function stop_product()
  Lua_KillAllTaskByName(global_main_app_name_inner)
  Lua_KillAllTaskByName("ZUZeved.exe")
  -- Both wait, so the service's program is free before its folder goes.
  Lua_SCM(service_name, "stop")
  Lua_Exec("%windir%\\system32\\sc.exe", nil, "delete " .. service_name, true)
end

local function remove_shell_extensions(folder)
  for _, dll in ipairs({"ZAzediRorEreru64.dll", "ZAzediRorEreru.dll", "shell\\VizivAzare.dll"}) do
    if Lua_PathFileExists(folder .. "\\" .. dll) then
      Lua_RegistDll(folder .. "\\" .. dll, "/u /s", false)
    end
  end
end

local function remove_registry()
  Lua_RegDel("HKLM", global_reg_sub_key)
  Lua_RegDel("HKCU", global_reg_sub_key)
  Lua_RegDel("HKLM", global_uninst_sub_key)
  Lua_RegDel("HKCU", run_key, "ZUZeved")
end

local function remove_shortcuts()
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_RegVarByCSIDL("DESKTOP", 16)
  Lua_DelFileRecursive(string.format("%s\\%s", "%COMMPROGRAMS%", global_product_name))
  Lua_DeleteFileEx(string.format("%s\\%s.lnk", "%DESKTOP%", global_product_name))
end

function ORVSE_OnUninstall()
  Lua_Logout("uninstall ORVSE_OnUninstall")
  if not global_install_path then
    Lua_Logout("not installed")
    return
  end
  stop_product()
  remove_shell_extensions(global_install_path)
  remove_shortcuts()
  remove_registry()
end

-- The uninstaller runs from the install folder: what cannot go now goes at the restart.
function ORVSE_AfterUnintall()
  Lua_Logout("uninstall ORVSE_AfterUnintall")
  if not global_install_path then
    return
  end
  Lua_DelFileRecursive(global_install_path)
  if Lua_PathFileExists(global_install_path) then
    Lua_DeleteFileAfterReboot(global_install_path)
  end
end

-- The reasons page belongs to the product's uninstaller window; this procedure only notes
-- that it was reached.
function ORVSE_FeedBack()
  Lua_Logout("uninstall ORVSE_FeedBack")
end
