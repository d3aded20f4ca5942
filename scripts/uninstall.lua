-- Uninstall procedure of the product. The installer only carries it: the install writes it
-- beside the product as Uninst.dar1, and the product's uninstaller (Uninstall.exe) runs it
-- after the settings copy Uninst.dar0, so the settings globals are set when these events
-- run. It takes away what the install procedure wrote, in the reverse order, and nothing
-- else.
--
-- installed_files: the build puts the list of the payload's files (relative to the install
-- folder) before this script. Without it only the files named below are known to be ours.
-- global_ss_uninstall: set by the uninstaller when no window is shown.

local run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
local run_value = "ZUZeved"
local service_name = "RUZeruzAdo"
local firewall_rule = "ZUZeved"
local product_programs = {global_main_app_name_inner, "ZUZeved.exe", "revoredid.exe"}
-- The product's certificate (http.cer), which the install adds to the user's trusted roots,
-- by its SHA-1 thumbprint, the name the certificate store gives its key.
local certificate_key = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\"
  .. "683FA942D5F5E16918688A193DC32A8E95FEC1D2"
local shell_extensions = {"ZAzediRorEreru64.dll", "ZAzediRorEreru.dll", "shell\\VizivAzare.dll"}
-- Files of the install folder that are ours besides the payload: the two scripts the install
-- writes there, and what the product's own programs make there while it is installed.
local written_beside_payload = {"Uninst.dar0", "Uninst.dar1", "rnstat.journal"}
local folders_of_the_product = {"log"}

local function non_empty(text)
  if type(text) == "string" and #text > 0 then
    return text
  end
  return nil
end

-- The folder the install recorded; nil when the product is not installed.
local function installed_folder()
  return non_empty(Lua_RegQuery("HKLM", global_uninst_sub_key, "InstallLocation"))
    or non_empty(Lua_RegQuery("HKLM", global_reg_sub_key, "AppPath"))
    or non_empty(Lua_RegQuery("HKCU", global_reg_sub_key, "AppPath"))
end

-- A program of the system folder by its full path, as Windows names the folder (not
-- %windir%, which whoever starts the uninstaller can set).
local function system_folder(getter)
  local get_folder = GLibTab.kernel32:Get(getter, "int")
  local units = 520
  local folder = RawBuffer.New(units * 2)
  local length = get_folder and get_folder(folder, units) or 0
  if length == 0 or length >= units then
    return nil
  end
  return folder:OffsetGetAsWString(0)
end

local function system_program(name)
  local folder = system_folder("GetSystemDirectoryW")
  return folder and folder .. "\\" .. name
end

-- Where a file held open waits for the restart: the Windows folder's Temp, which no program
-- without administrator rights can rename or replace with a link before the restart deletes
-- by path (the user's temporary folder, and the variables that name it, are the user's).
local function restart_folder()
  local windows = system_folder("GetWindowsDirectoryW")
  return windows and windows .. "\\Temp"
end

function ORVSE_BeforeInit()
  Lua_Logout("uninstall ORVSE_BeforeInit")
  global_install_path = installed_folder()
  if global_install_path then
    -- Trailing backslashes go, the one of a drive's root ("C:\\") stays.
    global_install_path = string.gsub(global_install_path, "([^:])\\+$", "%1")
  end
end

-- The service through the service manager, which waits for it to stop; then every process
-- of each of the product's programs (ending one ends the first of a name).
local function stop_product()
  Lua_SCM(service_name, "stop")
  for _, name in ipairs(product_programs) do
    for _ = 1, 16 do
      if Lua_GetProcessId(name) == -1 then
        break
      end
      Lua_KillAllTaskByName(name)
    end
  end
end

-- Deleted once it is stopped (stop_product) and its program has ended.
local function remove_service()
  local sc = system_program("sc.exe")
  if sc then
    Lua_Exec(sc, nil, "delete " .. service_name, true)
  end
end

local function unregister_shell_extensions(folder)
  local regsvr32 = system_program("regsvr32.exe")
  if not regsvr32 then
    return
  end
  for _, dll in ipairs(shell_extensions) do
    local path = folder .. "\\" .. dll
    if Lua_PathFileExists(path) then
      Lua_Exec(regsvr32, nil, string.format('/u /s "%s"', path), true)
    end
  end
end

local function remove_firewall_rules()
  local netsh = system_program("netsh.exe")
  if not netsh then
    return
  end
  Lua_Exec(netsh, nil,
    string.format('advfirewall firewall delete rule name="%s"', firewall_rule), true)
end

-- The registry's predefined keys by the names the settings use, as the handles Windows gives
-- them (sign-extended to the pointer's width, as every number passed to an export is).
local predefined_keys = {HKCR = -2147483648, HKCU = -2147483647, HKLM = -2147483646, HKU = -2147483645,
  HKCC = -2147483643}

-- Whether the key holds neither a value nor a key; nil when it cannot be opened (gone).
local function key_is_empty(root, subkey)
  local advapi32 = GLibTab.advapi32
  local open_key = advapi32 and advapi32:Get("RegOpenKeyExW", "int")
  local query_info = advapi32 and advapi32:Get("RegQueryInfoKeyW", "int")
  local close_key = advapi32 and advapi32:Get("RegCloseKey", "int")
  if not (open_key and query_info and close_key and predefined_keys[root]) then
    return nil
  end
  local key_query_value, key_enumerate_sub_keys = 0x1, 0x8
  local opened = RawBuffer.New(8)
  if open_key(predefined_keys[root], WString.New(nil, subkey), 0, key_query_value + key_enumerate_sub_keys,
      opened) ~= 0 then
    return nil
  end
  -- A key's handle is a small number in either width.
  local key = opened:OffsetGetAsInt32(0)
  local subkeys, values = RawBuffer.New(4), RawBuffer.New(4)
  local result = query_info(key, nil, nil, nil, subkeys, nil, nil, values, nil, nil, nil, nil)
  close_key(key)
  return result == 0 and subkeys:OffsetGetAsUInt32(0) == 0 and values:OffsetGetAsUInt32(0) == 0
end

-- The values the settings' global_custom_reg_list had the install write: each value goes,
-- then its key when nothing else is left in it. A key that holds anything the install did
-- not write stays with it, and so does every key above.
local function remove_custom_registry()
  if type(global_custom_reg_list) ~= "table" then
    return
  end
  for _, item in ipairs(global_custom_reg_list) do
    if type(item) == "table" and non_empty(item.hkey) and non_empty(item.subkey) then
      Lua_RegDel(item.hkey, item.subkey, item.value or "")
      local empty = key_is_empty(item.hkey, item.subkey)
      if empty == true then
        Lua_RegDel(item.hkey, item.subkey)
      elseif empty == false then
        Lua_Logout(item.hkey .. "\\" .. item.subkey .. "  kept: it holds what the install did not write")
      end
    end
  end
end

local function remove_registry()
  Lua_RegDel("HKLM", global_reg_sub_key)
  Lua_RegDel("HKCU", global_reg_sub_key)
  Lua_RegDel("HKLM", global_uninst_sub_key)
  Lua_RegDel("HKCU", run_key, run_value)
  Lua_RegDel("HKCU", certificate_key)
  remove_custom_registry()
end

local function remove_shortcuts()
  Lua_RegVarByCSIDL("COMMPROGRAMS", 23)
  Lua_RegVarByCSIDL("DESKTOP", 16)
  local menu_folder = Lua_ExpandEnv(string.format("%%COMMPROGRAMS%%\\%s", global_product_name))
  local links = {
    menu_folder .. "\\" .. global_product_name .. ".lnk",
    menu_folder .. "\\卸载" .. global_product_name .. ".lnk",
    Lua_ExpandEnv(string.format("%%DESKTOP%%\\%s.lnk", global_product_name)),
  }
  for _, link in ipairs(links) do
    if Lua_PathFileExists(link) then
      Lua_Exec(link, "Taskbarunpin")
      Lua_Exec(link, "Startunpin")
      Lua_DeleteFileEx(link)
    end
  end
  -- The folder goes with our links; anything else in it stays, and so does the folder.
  Lua_RemoveEmptyDirectory(menu_folder)
end

-- The uninstall report through the product's statistics library: kind 2, then the
-- uninstall URL. A missing library costs the report, never the uninstall.
local function report_uninstall(folder)
  if global_no_network == true then
    Lua_Logout("no-network run: uninstall report not sent")
    return
  end
  local path = folder .. "\\rnstat.dll"
  local dll = Lua_PathFileExists(path) and GLibTab[path]
  if not dll then
    Lua_Logout("rnstat.dll not loaded: uninstall report not sent")
    return
  end
  local names = {"stat_unionid", "stat_appid", "stat_level", "stat_version_ex", "stat_install_addr",
                 "stat_init", "stat_install", "stat_http_post", "stat_close"}
  local result_types = {stat_init = "bool", stat_install = "int", stat_http_post = "int"}
  local stat = {}
  for _, name in ipairs(names) do
    stat[name] = dll:Get(name, result_types[name])
    if not stat[name] then
      Lua_Logout("rnstat.dll: " .. name .. " missing, uninstall report not sent")
      dll:UnLoad()
      GLibTab[path] = nil
      return
    end
  end
  local union_id = tonumber(Lua_RegQuery("HKCU", global_reg_sub_key, "UnionId")
    or Lua_RegQuery("HKLM", global_reg_sub_key, "UnionId")) or global_union_id
  local v = {}
  for n in string.gmatch(global_version, "%d+") do
    v[#v + 1] = tonumber(n)
  end
  stat.stat_unionid(union_id)
  stat.stat_appid(global_app_id)
  stat.stat_level(2)
  stat.stat_version_ex(v[1] or 0, v[2] or 0, v[3] or 0, v[4] or 0)
  stat.stat_install_addr(global_udp_install_uninstall_url, tonumber(global_udp_un_install_port))
  if stat.stat_init() then
    stat.stat_install(2)
    stat.stat_http_post(global_Uninstall_PostURL, nil, 0, true)
    stat.stat_close(50)
    Lua_Logout("uninstall report sent")
  else
    Lua_Logout("stat_init failed!")
  end
  dll:UnLoad()
  GLibTab[path] = nil
end

function ORVSE_OnUninstall()
  Lua_Logout("uninstall ORVSE_OnUninstall")
  if not global_install_path then
    Lua_Logout("not installed")
    return
  end
  stop_product()
  report_uninstall(global_install_path)
  remove_service()
  unregister_shell_extensions(global_install_path)
  remove_firewall_rules()
  remove_shortcuts()
  remove_registry()
end

-- Whether some program holds the file open: it cannot be opened without sharing. (Deleting
-- a file held open with delete sharing succeeds, yet the file stays until it is closed.)
local function held_open(path)
  local create_file = GLibTab.kernel32:Get("CreateFileW", "int")
  local close_handle = GLibTab.kernel32:Get("CloseHandle", "int")
  local generic_read, open_existing, invalid_handle = 0x80000000, 3, -1
  local handle = create_file(WString.New(nil, path), generic_read, 0, nil, open_existing, 0, nil)
  if handle == invalid_handle then
    return true
  end
  close_handle(handle)
  return false
end

-- A file held open is moved out of the folder and deleted at the next restart; when even
-- the move fails, it is deleted in place at the restart (true). The host functions refuse
-- to delete, move or mark a file whose way passes a link (a junction put at the folder or
-- at one of its folders): such a file stays where it is, and so does what the link names.
local function delete_file(path)
  if not Lua_PathFileExists(path) then
    return false
  end
  if not held_open(path) and Lua_DeleteFileEx(path) then
    return false
  end
  local waiting_room = restart_folder()
  local placeholder = waiting_room and Lua_GetTempFileName(waiting_room, "Uns")
  if placeholder then
    local moved = Lua_RenameFile(path, placeholder)
    if moved then
      Lua_Logout(path .. "  held open: deleted at the next restart")
      Lua_DeleteFileAfterReboot(placeholder)
      return false
    end
    Lua_DeleteFileEx(placeholder)
  end
  if Lua_DeleteFileAfterReboot(path) then
    Lua_Logout(path .. "  held open: deleted at the next restart")
    return true
  end
  Lua_Logout(path .. "  not deleted: it could be neither deleted nor marked for deletion at the next restart")
  return false
end

-- Folder of a relative path ("shell\\x.dll" -> "shell"), nil at the top.
local function parent_of(relative)
  return string.match(relative, "^(.*)\\[^\\]*$")
end

-- Removes folder when nothing is left in it. One that still holds only files that go at
-- the restart (later) goes at the restart after them; one that holds anything else stays.
local function remove_if_empty(folder, later)
  if not Lua_PathFileExists(folder) then
    return
  end
  if Lua_RemoveEmptyDirectory(folder) then
    return
  end
  if later then
    Lua_DeleteFileAfterReboot(folder)
  else
    Lua_Logout(folder .. "  kept: it holds files the install did not write")
  end
end

local function remove_install_folder(folder)
  if global_uninstall_remove_folder == true then
    Lua_DelFileRecursive(folder)
    if Lua_PathFileExists(folder) then
      Lua_DeleteFileAfterReboot(folder)
    end
    return
  end
  local subfolders, seen, later = {}, {}, {}
  -- A file left for the restart keeps its folders until then.
  local function note_later(relative)
    local parent = parent_of(relative)
    later[""] = true
    while parent do
      later[parent] = true
      parent = parent_of(parent)
    end
  end
  local function note_folders(relative)
    local parent = parent_of(relative)
    while parent and not seen[parent] do
      seen[parent] = true
      subfolders[#subfolders + 1] = parent
      parent = parent_of(parent)
    end
  end
  for _, relative in ipairs(installed_files or {}) do
    if delete_file(folder .. "\\" .. relative) then
      note_later(relative)
    end
    note_folders(relative)
  end
  for _, relative in ipairs(written_beside_payload) do
    if delete_file(folder .. "\\" .. relative) then
      note_later(relative)
    end
  end
  for _, relative in ipairs(folders_of_the_product) do
    seen[relative] = true
    subfolders[#subfolders + 1] = relative
  end
  -- Deepest first, so a parent is empty when its turn comes.
  table.sort(subfolders, function(a, b) return #a > #b end)
  for _, relative in ipairs(subfolders) do
    remove_if_empty(folder .. "\\" .. relative, later[relative])
  end
  remove_if_empty(folder, later[""])
end

function ORVSE_AfterUnintall()
  Lua_Logout("uninstall ORVSE_AfterUnintall")
  if not global_install_path then
    return
  end
  remove_install_folder(global_install_path)
end

-- The user's reasons to the feedback endpoint: global_uninstall_reasons (the ticked reasons,
-- joined by "；") and global_uninstall_suggestion (the free text), both set by the
-- uninstaller's window, which runs this event only when at least one of them is given.
function ORVSE_FeedBack()
  Lua_Logout("uninstall ORVSE_FeedBack")
  local reasons = non_empty(global_uninstall_reasons)
  local suggestion = non_empty(global_uninstall_suggestion)
  if global_no_network == true or not (reasons or suggestion) then
    return
  end
  local function json_text(text)
    return '"' .. string.gsub(text, '[%c"\\]', function(c)
      return string.format("\\u%04x", string.byte(c))
    end) .. '"'
  end
  local body = string.format('{"appid":%d,"version":%s,"reasons":%s,"suggestion":%s}', global_app_id,
    json_text(global_version), json_text(reasons or ""), json_text(suggestion or ""))
  if Lua_HttpPost(global_Uninstall_ReasonURL, body) then
    Lua_Logout("uninstall feedback sent")
  else
    Lua_Logout("uninstall feedback not sent")
  end
end
