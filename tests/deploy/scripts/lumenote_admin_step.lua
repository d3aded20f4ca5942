-- Appended to Lumenote's install script: once the files and the HKCU entry are written, one
-- step that needs administrator rights, named by LUMENOTE_ADMIN_STEP. A per-user install
-- must end there with the install-failed code; the line after the step must never be logged.
local function system_program(name)
  local get_folder = GLibTab.kernel32:Get("GetSystemDirectoryW", "int")
  local folder = RawBuffer.New(1040)
  local length = get_folder(folder, 520)
  return folder:OffsetGetAsWString(0) .. "\\" .. name
end

local admin_steps = {
  hklm = function()
    Lua_RegAdd("HKLM", "SOFTWARE\\Lumenote", "AppPath", "REG_SZ", global_install_path, true)
  end,
  hklm_delete = function()
    Lua_RegDel("HKLM", "SOFTWARE\\Lumenote")
  end,
  classes_root = function()
    Lua_RegAdd("HKCR", ".lumenote", "", "REG_SZ", "Lumenote.Note", true)
  end,
  service = function()
    Lua_SCM("LumenoteSync", "start")
  end,
  firewall = function()
    Lua_Exec(system_program("netsh.exe"), nil,
      'advfirewall firewall add rule name="Lumenote" dir=in program="' .. global_install_path .. '\\Lumenote.exe" action=allow', true)
  end,
  service_tool = function()
    Lua_Exec(system_program("sc.exe"), nil, "create LumenoteSync binPath= C:\\x.exe", true)
  end,
  elevated_start = function()
    Lua_Exec(global_install_path .. "\\Lumenote.exe", "runas", "", false)
  end,
  restart_deletion = function()
    Lua_DeleteFileAfterReboot(global_install_path .. "\\readme.txt")
  end,
  com_registration = function()
    Lua_RegistDll(global_install_path .. "\\Lumenote.exe", "/s", false)
  end,
}

function ORVSE_BeforeComplete()
  local step = admin_steps[os.getenv("LUMENOTE_ADMIN_STEP") or ""]
  if step then
    step()
    Lua_Logout("the step that needs administrator rights went on: " .. os.getenv("LUMENOTE_ADMIN_STEP"))
  end
end
