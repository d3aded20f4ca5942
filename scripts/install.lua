-- Install procedure of the product. The engine runs this chunk right after the settings
-- script, in the same Lua state, then calls the five ORVSE_ events in order. The events
-- talk to the host only through globals and the Lua_ host functions; small system jobs no
-- host function covers go through typed DLL calls on GLibTab.

local script_version = "1.0.11.18"
local msgbox_caption = string.format("%s - 安装", global_product_name)
-- Replaced by the number an installer file name such as ZUZeved_x-13001.exe carries.
local oem_union_id = 13000
-- Files in the way during extraction are moved here and deleted at the next restart;
-- ORVSE_OnInstall moves it onto the install folder's drive when %TMP% is on another one.
local move_away_dir = Lua_ExpandEnv("%TMP%")
-- Whether this run made move_away_dir (the del_reboot folder beside the install folder). It
-- is made only when a file has to go there, and only a folder this run made is removed.
local move_away_dir_made = false
local installed_union_id = 0
local service_exe_name = "revoredid.exe"

-- Reset here so that no earlier value in the state can start a silent install by accident.
is_upgrade = false
global_ss_install = false
global_ss_run = false

-- How the script learns the widths: Lua_IsWow64 is true only for a 32-bit installer on
-- 64-bit Windows, the one case where the system redirects System32 and Program Files for
-- us. A 64-bit installer is never WOW64, so whether Windows itself is 64-bit comes from
-- GetNativeSystemInfo, which reports the machine's architecture to either width.
local function is_windows_64bit()
  local kernel32 = GLibTab.kernel32
  local get_native_system_info = kernel32 and kernel32:Get("GetNativeSystemInfo", "void")
  if not get_native_system_info then
    return Lua_IsWow64()
  end
  -- SYSTEM_INFO is 36 bytes on 32-bit and 48 on 64-bit Windows; wProcessorArchitecture is
  -- the first 16-bit field.
  local info = RawBuffer.New(64)
  get_native_system_info(info)
  local arch = info:OffsetGetAsUInt16(0)
  return arch == 9 or arch == 12 or arch == 6  -- AMD64, ARM64, IA64
end

-- File-system redirection: a 32-bit installer on 64-bit Windows turns it off while it
-- registers the shell extensions, so that System32 is the real one and its regsvr32 can
-- load the 64-bit extension. A 64-bit installer needs none.
fsredir = {}
fsredir.IsNeed = (Lua_GetOSVersion() > 5.0) and Lua_IsWow64()
fsredir.Wow64DisableWow64FsRedirection = GLibTab.kernel32:Get("Wow64DisableWow64FsRedirection", "int")
fsredir.Wow64RevertWow64FsRedirection = GLibTab.kernel32:Get("Wow64RevertWow64FsRedirection", "int")
if fsredir.IsNeed then
  -- Receives a PVOID; sized for 64-bit pointers, though only a 32-bit process gets here,
  -- where the low 32 bits are the whole value.
  fsredir.pOld = RawBuffer.New(8)
  function fsredir:Disable()
    self.Wow64DisableWow64FsRedirection(self.pOld)
  end
  function fsredir:Revert()
    self.Wow64RevertWow64FsRedirection(self.pOld:OffsetGetAsUInt32(0))
  end
else
  function fsredir:Disable() end
  function fsredir:Revert() end
end

function Sleep(ms)
  GLibTab.Kernel32:Get("Sleep")(ms)
end

function Split(str, sep)
  Lua_Logout("FullString:" .. str)
  local pieces, count, start = {}, 0, 1
  while true do
    local from, to = string.find(str, sep, start, true)
    if not from then break end
    count = count + 1
    pieces[count] = string.sub(str, start, from - 1)
    start = to + 1
  end
  count = count + 1
  pieces[count] = string.sub(str, start)
  return pieces, count
end

-- "C:\dir\ZUZeved_26301_a.exe" -> "ZUZeved_26301_a". Only the file's own name is read,
-- never its folder's; a name that is all extension (".exe") has an empty base name.
local function get_file_base_name(path)
  local name = string.match(path, "[^\\]*$")
  return string.match(name, "^(.*)%.%w+$") or name
end

-- text, or nil when it is nil, false or empty.
local function non_empty(text)
  if text == nil or text == false or text == "" then
    return nil
  end
  return text
end

local function strip_directory(path)
  return string.match(path, ".*\\([^\\]+.*)$") or path
end

-- The switches the product's updater and the download pages pass. Exact, case-sensitive
-- comparisons; the first matching row wins.
function InitCommandLineArgv_new()
  local argv = Lua_GetCommandLineArgv()
  if type(argv) ~= "table" then
    return
  end
  for _, arg in ipairs(argv) do
    if arg == "/s" or arg == "-s" then
      if global_enable_ss_install == true then
        global_ss_install = true
        global_ss_run = true
        global_show_completewindow = false
      end
    elseif arg == "/sUpdate" or arg == "-sUpdate" then
      global_ss_install = true
      global_show_completewindow = false
    elseif arg == "/NormalUpdate" then
      is_normal_update_install = true
      is_upgrade = true
    elseif arg == "/ForceUpdate" then
      is_force_update_install = true
      is_upgrade = true
      global_show_completewindow = false
    else
      local head5, head6 = string.sub(arg, 1, 5), string.sub(arg, 1, 6)
      if head5 == "-uid=" or head5 == "-uid:" or head5 == "/uid:" then
        global_union_id = tonumber(string.sub(arg, 6))
      elseif head6 == "-path=" or head6 == "-path:" or head6 == "/path:" then
        -- An empty value names no folder: the earlier choice stays.
        local path = string.sub(arg, 7)
        if path ~= "" then
          global_install_path = path
        end
      elseif string.sub(arg, 1, 9) == "/startup:" then
        update_startup_type = tonumber(string.sub(arg, 10))
      end
    end
  end
end

-- Download pages rename the installer to <inner name>_<channel>_<tag>.exe; only the
-- channel range this product owns is taken.
function AnalyzeParam()
  local pieces, count = Split(get_file_base_name(Lua_GetModuleFileName()), "_")
  if count ~= 3 then
    return
  end
  if string.lower(pieces[1]) ~= string.lower(global_product_name_inner) then
    return
  end
  replace_union_id = tonumber(pieces[2])
  if replace_union_id == nil or replace_union_id < 26300 or replace_union_id >= 26399 then
    return
  end
  global_union_id = replace_union_id
  Lua_Logout("union_id:-----------2" .. replace_union_id)
  g_default_uinon = 0
end

function GetCurrentUnionID()
  local union_id = Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId")
  Lua_Logout("union_id=" .. tostring(union_id))
  if union_id == nil then
    union_id = Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId")
    Lua_Logout("union_id=" .. tostring(union_id))
  end
  if union_id == nil then
    return 0
  end
  return tonumber(union_id)
end

function CheckUnionID()
  return GetCurrentUnionID() == global_union_id
end

function GetUnionByPkgName()
  return string.match(strip_directory(Lua_GetModuleFileName()), "^.*_.*%-(%d+).*%..*$")
end

function paht_remove_filename(path)
  return string.match(path, "^(%a:\\.+)\\[^\\]*$") or string.sub(path, 1, 3)
end

function analy_filename_with_ss_param()
  local name = get_file_base_name(Lua_GetModuleFileName())
  Lua_Logout("analy_filename_with_ss_param:stAppName " .. name)
  name = string.lower(name)
  if string.find(name, "@st", 1, true) then
    global_ss_install = true
    global_ss_run = true
  end
  -- "@stt": silent, but leave the product for the user to start.
  if string.find(name, "@stt", 1, true) then
    global_ss_install = true
    global_ss_run = false
  end
end

-- Each pair is checked open tag first, so when both are present the closing one wins.
function analy_filename_with_shortcut_param()
  local name = string.lower(get_file_base_name(Lua_GetModuleFileName()))
  local function has(tag)
    return string.find(name, tag, 1, true) ~= nil
  end
  if has("@dto") then DesktopShortcutChk = true end
  if has("@dtc") then DesktopShortcutChk = false end
  if has("@smo") then StartMenuShortcutChk = true end
  if has("@smc") then StartMenuShortcutChk = false end
  if has("@qlo") then QuickLaunchChk = true end
  if has("@qlc") then QuickLaunchChk = false end
  if has("@swo") then ShouldStartWithWindowsChk = true end
  if has("@swc") then ShouldStartWithWindowsChk = false end
  if has("@ssc") then InstallSearchServer = false end
end

function FindWnd(class, title)
  local wclass = class ~= nil and WString.New(nil, class) or nil
  local wtitle = title ~= nil and WString.New(nil, title) or nil
  return GLibTab.User32:Get("FindWindowW", "int")(wclass, wtitle)
end

-- A running product holds its files open: ask before ORVSE_OnInstall ends it. A silent
-- install has nobody to ask and just goes on.
function CheckClient()
  if global_ss_install == true then
    return
  end
  if FindWnd(global_main_wnd_cls, nil) == 0 then
    return
  end
  local text = string.format("检测到 %s 正在运行", global_product_name) .. "\r\n" .. "选择[确定]强制关闭，[取消]取消安装"
  if Lua_MsgBox(text, msgbox_caption, bit32.bor(1, 48, 65536)) == 1 then
    return
  end
  os.exit(1602)  -- cancelled by the user before anything changed
end

function ORVSE_BeforeInit()
  Lua_Logout("script_version:" .. script_version)
  if Lua_GetOSVersion() < 6.0 then
    Lua_MsgBox(global_product_name .. " 目前只支持WIN7和更新的Windows操作系统！")
    os.exit(0)
  end

  installed_union_id = GetCurrentUnionID()
  if installed_union_id == test_union_id then
    global_cover_unionId = true
  end
  local pkg_union_id = GetUnionByPkgName()
  if pkg_union_id then
    oem_union_id = tonumber(pkg_union_id)
  end

  -- An earlier install decides the folder unless the command line names another. An empty
  -- stored value names no folder ("" is true in Lua), so the next source is asked.
  global_install_path = non_empty(Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation"))
    or non_empty(Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath"))
    or non_empty(Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath"))
  if global_disable_cover == true and CheckUnionID() and global_install_path ~= nil then
    os.exit(0)
  end

  if global_disable_analyze_params_from_file_name == false then
    AnalyzeParam()
  end
  InitCommandLineArgv_new()  -- after the file name, so "-uid=" wins
  if not global_install_path then
    -- Program Files as the system names it: the environment's ProgramFiles can be set by any
    -- program of the user (HKCU\Environment). 42: CSIDL_PROGRAM_FILESX86, 38: CSIDL_PROGRAM_FILES.
    if not Lua_RegVarByCSIDL("SETUP_PROGRAM_FILES", fsredir.IsNeed and 42 or 38) then
      Lua_Logout("the Program Files folder cannot be read from the system")
      os.exit(5)
    end
    global_install_path = Lua_ExpandEnv("%SETUP_PROGRAM_FILES%\\") .. global_install_basepath
  end

  global_need_disk_space = global_need_disk_space or 20048128
  if global_startup_check_visable == nil then
    global_startup_check_visable = true
  end
  global_startup_check = global_startup_check or true

  if global_enable_ss_install == true then
    if _G["global_default_ss_install"] then
      global_ss_install = true
      global_ss_run = true
    else
      analy_filename_with_ss_param()
    end
  end

  global_custom_reg_list = global_custom_reg_list or {}
  if global_show_completewindow == nil then
    global_show_completewindow = true
  end
  DesktopShortcutChk = DesktopShortcutChk or true
  StartMenuShortcutChk = StartMenuShortcutChk or true
  QuickLaunchChk = QuickLaunchChk or true
  ShouldStartWithWindowsChk = ShouldStartWithWindowsChk or true
  InstallSearchServer = InstallSearchServer or true
  -- In windowed mode the window's check boxes decide instead.
  if global_ss_install == true then
    analy_filename_with_shortcut_param()
  end
end

function ORVSE_BeforeInstall()
  CheckClient()
  global_tb_version = {}
  for number in string.gmatch(global_version, "(%d+)|*") do
    global_tb_version[#global_tb_version + 1] = tonumber(number)
  end
  local t = global_tb_version
  global_dwversion = ((t[1] * 100 + t[2]) * 100 + t[3]) * 10000 + t[4]
  -- The host hands the install folder over in InstallPath (the silent run by that name, the
  -- window by the name its path box carries in its userdata): a name shared with the host.
  Lua_Logout(InstallPath)
  global_install_path = InstallPath
  Lua_CreateDirectory(global_install_path)
end

-- Install events ---------------------------------------------------------------------------

function checkShellExt(path)
  if not Lua_PathFileExists(path) then
    return
  end
  Lua_Logout(path .. "  check!!!")
  Lua_RegistDll(path, "/u /s", false)
  if Lua_DeleteFileEx(path) == true then
    return
  end
  -- Still loaded by Explorer: move it out of the way so the new one can be written.
  Lua_Logout(path .. "  Delete Failed!!!")
  local tmp = Lua_PathYetAnotherMakeUniqueName(Lua_GetTempPath() .. "\\sha000001.tmp")
  Lua_Logout(tmp .. "  generate tmpfile")
  if Lua_MoveFile(path, tmp) then
    Lua_DeleteFileAfterReboot(tmp)
  else
    Lua_Logout(path .. "  move to tmp Failed!!!")
  end
end

function DeleteFileAndDirect(path, quiet)
  if path == nil then
    return
  end
  if quiet then
    Lua_DelFileRecursive(path, function() end)
  else
    Lua_DelFileRecursive(path)
  end
end

-- A program of the system folder by its full path: given a bare name, the shell would look
-- in the installer's own folder (usually Downloads) first. The folder comes from Windows,
-- not from %windir%, which whoever starts the installer can set.
local function system_program(name)
  local get_system_directory = GLibTab.kernel32:Get("GetSystemDirectoryW", "int")
  local units = 520
  local folder = RawBuffer.New(units * 2)
  local length = get_system_directory and get_system_directory(folder, units) or 0
  if length == 0 or length >= units then
    return nil
  end
  return folder:OffsetGetAsWString(0) .. "\\" .. name
end

-- sc itself, not "cmd /C sc": cmd looks for sc in its current folder (the installer's) and
-- along PATH first.
local function remove_clean_service()
  local sc = system_program("sc.exe")
  if not sc then
    Lua_Logout("GetSystemDirectoryW failed")
    return
  end
  for _, parameters in ipairs({"stop RUZeruzAdo", "delete RUZeruzAdo"}) do
    if Lua_ShellExec(sc, parameters) then
      Lua_Logout("sc " .. parameters)
    end
  end
end

local function install_search_service()
  Lua_Exec(global_install_path .. "\\" .. service_exe_name, nil, "--install", true)
end

-- The del_reboot folder is made when the first file has to go there, not before: an install
-- that never needs it leaves no folder beside the install folder.
local function prepare_move_away_dir()
  if move_away_dir == Lua_ExpandEnv("%TMP%") or Lua_PathFileExists(move_away_dir) then
    return
  end
  move_away_dir_made = Lua_CreateDirectory(move_away_dir)
end

-- The del_reboot folder this run made: removed with what can be deleted now; a moved file
-- still held open is deleted at the next restart, and the folder after it.
local function remove_move_away_dir()
  if not move_away_dir_made then
    return
  end
  Lua_DelFileRecursive(move_away_dir)
  if Lua_PathFileExists(move_away_dir) then
    Lua_DeleteFileAfterReboot(move_away_dir)
  end
  move_away_dir_made = false
end

-- A file the payload wants to replace is still open (a DLL loaded by another process can
-- be renamed but not overwritten): move it away, have it deleted at the next restart and
-- let the extraction try again.
local function on_extract_create_failed(path, err)
  Lua_Logout(path .. string.format("  创建文件出错:%d", err))
  prepare_move_away_dir()
  local placeholder = Lua_GetTempFileName(move_away_dir, "JsZip")
  if placeholder == nil then
    Lua_Logout(move_away_dir .. "  GetTempFileName failed")
    return 2
  end
  local tmp = Lua_PathYetAnotherMakeUniqueName(placeholder)
  Lua_Logout(tmp)
  local moved = Lua_MoveFile(path, tmp)
  -- GetTempFileName created an empty file to reserve its name; only the name was wanted.
  Lua_DeleteFileEx(placeholder)
  if moved then
    Lua_DeleteFileAfterReboot(tmp)
    return 0
  end
  return 2
end

-- The product's helper library; its results are not needed by the install, so a missing
-- library or export is logged and skipped.
local function call_helper(helper, name, result_type, ...)
  local export = helper and helper:Get(name, result_type)
  if not export then
    Lua_Logout("func_helper.dll: " .. name .. " not available")
    return nil
  end
  return export(...)
end

-- The product and uninstall entries, in the order they are written. With the shipped
-- global_cover_unionId (false) the channel ids an earlier install stored are kept.
local function make_reg_add_list()
  local folder = global_install_path
  local product, uninstall = global_reg_sub_key, global_uninst_sub_key
  -- A need that is no number asks the window for no space, and sizes the product at 0.
  local need_bytes = tonumber(global_need_disk_space) or 0
  return {
    {"HKLM", product, "AppPath", "REG_SZ", folder, true},
    {"HKLM", product, "UnionId", "REG_DWORD", global_union_id, global_cover_unionId},
    {"HKLM", product, "OEMUnionId", "REG_DWORD", oem_union_id, global_cover_unionId},
    {"HKLM", product, "OemID", "REG_DWORD", 1, true},
    {"HKLM", product, "UserID", "REG_BINARY", 0, true},
    {"HKCU", product, "AppPath", "REG_SZ", folder, true},
    {"HKCU", product, "UnionId", "REG_DWORD", global_union_id, global_cover_unionId},
    {"HKCU", product, "OEMUnionId", "REG_DWORD", oem_union_id, global_cover_unionId},
    {"HKCU", product, "OemID", "REG_DWORD", 1, true},
    {"HKCU", product, "UserID", "REG_BINARY", 0, true},
    {"HKCU", product, "DisplayVersion", "REG_SZ", global_version, true},
    {"HKCU", product, "Version", "REG_DWORD", global_dwversion, true},
    {"HKLM", uninstall, "DisplayIcon", "REG_SZ", main_app_fullpath, true},
    {"HKLM", uninstall, "DisplayName", "REG_SZ", global_product_name, true},
    {"HKLM", uninstall, "DisplayVersion", "REG_SZ", global_version, true},
    {"HKLM", uninstall, "EstimatedSize", "REG_DWORD", need_bytes / 1024, true},
    {"HKLM", uninstall, "NoModify", "REG_DWORD", 1, true},
    {"HKLM", uninstall, "NoRepair", "REG_DWORD", 1, true},
    {"HKLM", uninstall, "Publisher", "REG_SZ", global_company_name, true},
    -- Quoted: Windows runs these as command lines, and the folder usually has spaces.
    {"HKLM", uninstall, "UninstallString", "REG_SZ", '"' .. folder .. '\\Uninstall.exe"', true},
    {"HKLM", uninstall, "QuietUninstallString", "REG_SZ", '"' .. folder .. '\\Uninstall.exe" /Unattended', true},
    {"HKLM", uninstall, "InstallLocation", "REG_SZ", folder, true},
    {"HKLM", uninstall, "InstallDate", "REG_SZ", os.date("%Y%m%d"), true},
  }
end

local function write_registry()
  reg_add_list = make_reg_add_list()
  for _, row in ipairs(reg_add_list) do
    Lua_RegAdd(row[1], row[2], row[3], row[4], row[5], row[6])
  end
  for _, item in ipairs(global_custom_reg_list) do
    Lua_RegAdd(item.hkey, item.subkey, item.value, item.datatype, item.data, item.overwrite)
  end
end

local function write_merchant_id()
  local merchant = Lua_RegQuery("HKCU", global_reg_sub_key, "MerchantID")
  if type(merchant) == "string" and #merchant == 0 then
    Lua_RegDel("HKCU", global_reg_sub_key, "MerchantID")
  end
  local first_install = not Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath")
    and not Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath")
  if first_install and global_merchant_id ~= nil then
    Lua_RegAdd("HKCU", global_reg_sub_key, "MerchantID", "REG_SZ", global_merchant_id, global_merchant_id_overwrite)
  end
end

local function create_start_menu_entries()
  local folder = string.format("%s\\%s", "%COMMPROGRAMS%", global_product_name)
  DeleteFileAndDirect(folder, true)
  Lua_DeleteFile(folder)
  fsredir:Revert()
  Lua_CreateShortcut(main_app_fullpath,
    string.format("%s\\%s\\%s.lnk", "%COMMPROGRAMS%", global_product_name, global_product_name), "/menu", nil)
  Lua_CreateShortcut(global_install_path .. "\\Uninstall.exe",
    string.format("%s\\%s\\卸载%s.lnk", "%COMMPROGRAMS%", global_product_name, global_product_name), "", nil)
  Lua_RegAdd("HKCU", "SOFTWARE\\ZUZeved", "StartMenuShortcutChk", "REG_DWORD", 1, true)
end

local function stop_old_product()
  remove_clean_service()
  Lua_KillAllTaskByName(global_main_app_name_inner)
  Lua_KillAllTaskByName("DOVIzizodaRiva.exe")
  Lua_KillAllTaskByName("ZUZeved.exe")
  Sleep(2000)  -- let the ended processes release their files
end

-- The main extension is the 64-bit one on 64-bit Windows, whatever the installer's width.
local function remove_old_shell_extensions(folder, windows_64bit)
  if windows_64bit then
    checkShellExt(folder .. "\\ZAzediRorEreru64.dll")
  else
    checkShellExt(folder .. "\\ZAzediRorEreru.dll")
  end
  checkShellExt(folder .. "\\shell\\VizivAzare.dll")
end

local function register_shell_extensions(folder, windows_64bit)
  if windows_64bit then
    Lua_RegistDll(folder .. "\\ZAzediRorEreru64.dll", "/i /s", false)
    Lua_RegistDll(folder .. "\\shell\\VizivAzare.dll", "/i /s", false)
  else
    Lua_RegistDll(folder .. "\\ZAzediRorEreru.dll", "/i /s", false)
  end
end

local function unpack_payload(folder)
  -- A move only renames on the same drive: files in the way go beside the install folder
  -- when %TMP% is on another drive.
  if string.lower(string.sub(folder, 1, 1)) ~= string.lower(string.sub(move_away_dir, 1, 1)) then
    move_away_dir = paht_remove_filename(folder) .. "\\del_reboot"
  end
  if not Lua_UnCompress7z("App.7z", folder, false, nil, on_extract_create_failed) then
    remove_move_away_dir()
    Lua_MsgBox("释放文件时出现错误，安装程序将终止！", msgbox_caption)
    os.exit(5)  -- the install failed: tell whoever started a silent install
  end
  -- For the product's own uninstaller.
  Lua_ExtractResource("LUA", "GLOBAL_VAR.LUAC", folder .. "\\Uninst.dar0")
  Lua_ExtractResource("LUA", "UNINSTSCRIPT.LUAC", folder .. "\\Uninst.dar1")
end

local function import_certificate(helper, folder)
  if call_helper(helper, "ImportCertificate", "bool", WString.New(nil, folder .. "\\http.cer")) then
    Lua_Logout("ImportCert OK")
  end
  Lua_DeleteFile(folder .. "\\http.cer")  -- imported or not, it is not left lying about
end

local function create_shortcuts_and_startup_entry(helper, folder)
  if DesktopShortcutChk then
    call_helper(helper, "CreateDesktopShortcut", "void", WString.New(nil, main_app_fullpath),
      WString.New(nil, global_main_wnd_cls), WString.New(nil, global_product_name))
  end
  if StartMenuShortcutChk then
    create_start_menu_entries()
  else
    Lua_RegAdd("HKCU", "SOFTWARE\\ZUZeved", "StartMenuShortcutChk", "REG_DWORD", 0, true)
  end
  if ShouldStartWithWindowsChk then
    Lua_RegAdd("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "ZUZeved", "REG_SZ",
      folder .. "\\DOVIzizodaRiva.exe /auto", true)
  else
    Lua_RegDel("HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "ZUZeved")
  end
end

local function finish_install_folder(folder)
  if global_create_log_folder == true then
    Lua_CreateDirectory(folder .. "\\log")
  end
  remove_move_away_dir()
end

function ORVSE_OnInstall()
  local folder = global_install_path
  local windows_64bit = is_windows_64bit()
  stop_old_product()
  remove_old_shell_extensions(folder, windows_64bit)
  unpack_payload(folder)
  main_app_fullpath = folder .. "\\" .. global_main_app_name

  local helper_path = string.format("%s\\%s", folder, "func_helper.dll")
  local helper = GLibTab[helper_path]
  import_certificate(helper, folder)
  write_merchant_id()
  write_registry()

  fsredir:Disable()
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_RegVarByCSIDL("DESKTOP", 16)
  call_helper(helper, "AllowAccountPrivilege", "bool", WString.New(nil, folder))
  Lua_Logout("ORVSE_OnInstall_8")
  Lua_DeleteFile(string.format("%s\\%s.lnk", "%DESKTOP%", global_old_product_name))
  register_shell_extensions(folder, windows_64bit)
  create_shortcuts_and_startup_entry(helper, folder)

  if helper then
    helper:UnLoad()
  end
  GLibTab[helper_path] = nil
  fsredir:Revert()
  finish_install_folder(folder)
end

function add_firewall_rule()
  Lua_Logout("add_firewall_rule")
  local netsh = system_program("netsh.exe")
  if not netsh then
    Lua_Logout("GetSystemDirectoryW failed")
    return
  end
  local program = global_install_path .. "\\ZUZeved.exe"
  Lua_Exec(netsh, nil, 'advfirewall firewall delete rule name="ZUZeved"', true)
  Lua_Exec(netsh, nil, string.format('advfirewall firewall add rule name="ZUZeved" dir=in program="%s" action=allow', program), true)
  Lua_Exec(netsh, nil, string.format('advfirewall firewall add rule name="ZUZeved" dir=out program="%s" action=allow', program), true)
  Lua_Logout("add_firewall_rule end")
end

function RunApp()
  if global_enable_ss_install and global_ss_install and global_ss_run then
    Lua_ExplorerExec(global_install_path .. "\\" .. global_main_app_name, "")
  end
end

-- Binds one export of the statistics library; a missing one ends the install with a
-- message naming it.
local function bind_stat_export(dll, name, result_type)
  local export, err = dll:Get(name, result_type)
  assert(export, "GetProcAddress \"" .. name .. "\" failed, errcode : " .. tostring(err))
  return export
end

function InstallReport(version, unionId, appId)
  -- The installer was told to open no connection (/NoNetwork or DO_NOT_TRACK=1).
  if global_no_network == true then
    Lua_Logout("no-network run: install report not sent")
    return false
  end
  Lua_Logout("start install report info")
  local path = global_install_path .. "\\rnstat.dll"
  local dll = GLibTab[path]
  assert(dll, "LoadLibrary " .. path .. " failed")

  local stat_unionid = bind_stat_export(dll, "stat_unionid")
  local stat_appid = bind_stat_export(dll, "stat_appid")
  local stat_level = bind_stat_export(dll, "stat_level")
  local stat_version_ex = bind_stat_export(dll, "stat_version_ex")
  local stat_install_addr = bind_stat_export(dll, "stat_install_addr")
  local stat_init = bind_stat_export(dll, "stat_init", "bool")
  local stat_install = bind_stat_export(dll, "stat_install", "int")
  local stat_http_post = bind_stat_export(dll, "stat_http_post", "int")
  local stat_close = bind_stat_export(dll, "stat_close")

  stat_unionid(unionId)
  stat_appid(appId)
  stat_level(2)
  stat_version_ex(version[1], version[2], version[3], version[4])
  stat_install_addr(global_udp_install_uninstall_url, tonumber(global_udp_un_install_port))
  if not stat_init() then
    Lua_Logout("stat_init failed!")
    return false
  end
  Lua_Logout(global_udp_install_uninstall_url)
  if installed_union_id ~= 0 then
    stat_install(3)
    Lua_Logout("cover install!!!")
  else
    stat_install(1)
  end
  local r = stat_http_post(global_install_PostURL, nil, 0, true)
  Lua_Logout(global_install_PostURL)
  stat_close(50)

  dll:UnLoad()
  GLibTab[path] = nil
  return r == 1
end

-- An install over an earlier one keeps reporting the channel that brought the user.
function UpInfomession()
  report_union_id = global_union_id
  if installed_union_id ~= 0 and installed_union_id ~= test_union_id then
    report_union_id = installed_union_id
  end
  InstallReport(global_tb_version, report_union_id, global_app_id)
end

function notify_association_changed()
  GLibTab.shell32:Get("SHChangeNotify", "void")(134217728, 3, 0, 0)  -- SHCNE_ASSOCCHANGED
end

function ORVSE_BeforeComplete()
  -- An update without the completion view starts the product itself.
  if is_upgrade == true and global_show_completewindow == false then
    Lua_ExplorerExec(global_install_path .. "\\" .. global_main_app_name, "")
  end
  add_firewall_rule()
  if InstallSearchServer == true then
    install_search_service()
  end
  RunApp()
  UpInfomession()
  notify_association_changed()
end

function ORVSE_AfterComplete()
end
