-- Window test probe, appended to the install script: the real start-up events, then stand-ins
-- for the install events that record what the window handed them, one "event name=value"
-- line each, to the file named by WINDOW_PROBE_OUT. ORVSE_OnInstall waits while the file
-- named by WINDOW_PROBE_HOLD exists, so a test decides how long the install takes. Nothing
-- is installed.
local out_path = os.getenv("WINDOW_PROBE_OUT")
local hold_path = os.getenv("WINDOW_PROBE_HOLD")

local function record(event, names)
  if not out_path then return end
  local out = assert(io.open(out_path, "a"))
  out:write(event, "\n")
  for _, name in ipairs(names or {}) do
    out:write(event, " ", name, "=", tostring(_G[name]), "\n")
  end
  out:close()
end

-- Looked at without opening it: a file this script holds open (the C runtime opens without
-- delete sharing) cannot be removed by the test at that moment.
local function held()
  return hold_path ~= nil and Lua_PathFileExists(hold_path)
end

-- With WINDOW_PROBE_BEFORE_INSTALL_BOX set, the before-install event asks as the shipped
-- CheckClient does while the product runs (OK/Cancel, warning, foreground), and records the
-- answer after the box closed.
local box_before_install = os.getenv("WINDOW_PROBE_BEFORE_INSTALL_BOX")

function ORVSE_BeforeInstall()
  record("BeforeInstall", {"InstallPath", "LicenceChk", "ShouldStartWithWindowsChk", "StartMenuShortcutChk",
                           "global_install_progress_pos"})
  global_install_path = InstallPath
  if box_before_install then
    local answer = Lua_MsgBox("探针：安装前的提示", "探针", bit32.bor(1, 48, 65536))
    record("BeforeInstallAnswered " .. tostring(answer), {"global_install_path"})
  end
end

function ORVSE_OnInstall()
  record("OnInstall", {"global_install_progress_elapse"})
  while held() do
    Sleep(50)
  end
end

function ORVSE_BeforeComplete()
  record("BeforeComplete")
end

function ORVSE_AfterComplete()
  record("AfterComplete", {"global_install_progress_pos"})
end
