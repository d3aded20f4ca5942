-- Install procedure of Lumenote, a per-user product: it writes only the user's own folders
-- and HKCU. The engine runs this chunk after the settings script and calls the ORVSE_
-- events in order; a step that needs administrator rights would end the install (the
-- engine refuses HKLM, services and the firewall in a per-user run).

local msgbox_caption = global_product_name .. " - Setup"

global_ss_install = false
global_ss_run = false

local function non_empty(text)
  if type(text) == "string" and #text > 0 then
    return text
  end
  return nil
end

-- "-path=<folder>" as the shipped product takes it; an empty value names no folder.
local function folder_from_command_line()
  local argv = Lua_GetCommandLineArgv()
  if type(argv) ~= "table" then
    return nil
  end
  local folder
  for _, arg in ipairs(argv) do
    local head = string.sub(arg, 1, 6)
    if head == "-path=" or head == "-path:" or head == "/path:" then
      folder = non_empty(string.sub(arg, 7)) or folder
    end
  end
  return folder
end

function ORVSE_BeforeInit()
  Lua_Logout("Lumenote setup, per-user")
  global_install_path = folder_from_command_line()
    or non_empty(Lua_RegQuery("HKCU", global_uninst_sub_key, "InstallLocation"))
  if not global_install_path then
    -- The user's own Program Files: %LOCALAPPDATA%\Programs (28: CSIDL_LOCAL_APPDATA), as the
    -- system names the folder, not as the environment does.
    if not Lua_RegVarByCSIDL("SETUP_LOCAL_APPDATA", 28) then
      Lua_Logout("the user's local application data folder cannot be read from the system")
      os.exit(5)
    end
    global_install_path = Lua_ExpandEnv("%SETUP_LOCAL_APPDATA%\\Programs\\") .. global_install_basepath
  end
  DesktopShortcutChk = false
  StartMenuShortcutChk = true
  ShouldStartWithWindowsChk = false
end

function ORVSE_BeforeInstall()
end

local function start_menu_link()
  return string.format("%%PROGRAMS%%\\%s.lnk", global_shortcut_name)
end

function ORVSE_OnInstall()
  local folder = global_install_path
  Lua_KillAllTaskByName(global_main_app_name_inner)
  if not Lua_UnCompress7z("App.7z", folder, false, nil) then
    Lua_MsgBox("The files could not be written; the install ends.", msgbox_caption)
    os.exit(5)  -- the install failed: tell whoever started a silent install
  end
  -- For the product's own uninstaller.
  Lua_ExtractResource("LUA", "GLOBAL_VAR.LUAC", folder .. "\\Uninst.dar0")
  Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", folder .. "\\Uninst.dar1")

  local uninstall = global_uninst_sub_key
  local main_program = folder .. "\\" .. global_main_app_name
  for _, row in ipairs({
    {"DisplayIcon", "REG_SZ", main_program},
    {"DisplayName", "REG_SZ", global_product_name},
    {"DisplayVersion", "REG_SZ", global_version},
    {"EstimatedSize", "REG_DWORD", math.floor(global_need_disk_space / 1024)},
    {"NoModify", "REG_DWORD", 1},
    {"NoRepair", "REG_DWORD", 1},
    {"Publisher", "REG_SZ", global_company_name},
    {"UninstallString", "REG_SZ", '"' .. folder .. '\\Uninstall.exe"'},
    {"QuietUninstallString", "REG_SZ", '"' .. folder .. '\\Uninstall.exe" /Unattended'},
    {"InstallLocation", "REG_SZ", folder},
  }) do
    Lua_RegAdd("HKCU", uninstall, row[1], row[2], row[3], true)
  end

  -- The user's own Start menu (2: CSIDL_PROGRAMS), never the one of all users.
  Lua_RegVarByCSIDL("PROGRAMS", 2)
  if StartMenuShortcutChk then
    Lua_CreateShortcut(main_program, start_menu_link(), "", global_product_name)
  end
end

function ORVSE_BeforeComplete()
end

function ORVSE_AfterComplete()
end

function RunApp()
  if global_ss_install ~= true then
    Lua_ExplorerExec(global_install_path .. "\\" .. global_main_app_name, "")
  end
end
