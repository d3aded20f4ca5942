-- Uninstall procedure of Lumenote. The install writes it beside the product as Uninst.dar1;
-- the product's uninstaller runs it after the settings copy Uninst.dar0, with the rights of
-- the user who starts it. It takes away what the install wrote: the Start menu link, the
-- HKCU uninstall entry and the files of the payload, then the folder when it is empty.
--
-- installed_files: the build puts the list of the payload's files before this script.

local written_beside_payload = {"Uninst.dar0", "Uninst.dar1"}

local function non_empty(text)
  if type(text) == "string" and #text > 0 then
    return text
  end
  return nil
end

function ORVSE_BeforeInit()
  Lua_Logout("uninstall ORVSE_BeforeInit")
  global_install_path = non_empty(Lua_RegQuery("HKCU", global_uninst_sub_key, "InstallLocation"))
  if global_install_path then
    -- Trailing backslashes go, the one of a drive's root ("C:\\") stays.
    global_install_path = string.gsub(global_install_path, "([^:])\\+$", "%1")
  end
end

function ORVSE_OnUninstall()
  Lua_Logout("uninstall ORVSE_OnUninstall")
  if not global_install_path then
    Lua_Logout("not installed")
    return
  end
  Lua_KillAllTaskByName(global_main_app_name_inner)
  Lua_RegVarByCSIDL("PROGRAMS", 2)
  Lua_DeleteFile(string.format("%%PROGRAMS%%\\%s.lnk", global_shortcut_name))
  Lua_RegDel("HKCU", global_uninst_sub_key)
end

-- Folder of a relative path ("docs\\x.txt" -> "docs"), nil at the top.
local function parent_of(relative)
  return string.match(relative, "^(.*)\\[^\\]*$")
end

function ORVSE_AfterUnintall()
  Lua_Logout("uninstall ORVSE_AfterUnintall")
  local folder = global_install_path
  if not folder then
    return
  end
  -- A per-user uninstall cannot mark a file for deletion at the restart (that list is the
  -- machine's): a file held open stays, and the log names it.
  local subfolders, seen = {}, {}
  local function delete(relative)
    local path = folder .. "\\" .. relative
    if Lua_PathFileExists(path) and not Lua_DeleteFileEx(path) then
      Lua_Logout(path .. "  not deleted: it is held open")
    end
    local parent = parent_of(relative)
    while parent and not seen[parent] do
      seen[parent] = true
      subfolders[#subfolders + 1] = parent
      parent = parent_of(parent)
    end
  end
  for _, relative in ipairs(installed_files or {}) do
    delete(relative)
  end
  for _, relative in ipairs(written_beside_payload) do
    delete(relative)
  end
  table.sort(subfolders, function(a, b) return #a > #b end)
  for _, relative in ipairs(subfolders) do
    Lua_RemoveEmptyDirectory(folder .. "\\" .. relative)
  end
  if not Lua_RemoveEmptyDirectory(folder) then
    Lua_Logout(folder .. "  kept: it holds files the install did not write")
  end
end
