-- Test probe, appended to the install script (so the chunk's locals are in reach): after
-- the real ORVSE_BeforeInit it writes what the start-up decided to the file named by
-- INSTALL_PROBE_OUT, one "name=value" line each, and ends the run before anything is
-- installed.
local probed_globals = {
  "global_union_id", "replace_union_id", "g_default_uinon", "global_install_path",
  "global_ss_install", "global_ss_run", "global_show_completewindow", "is_upgrade",
  "is_normal_update_install", "is_force_update_install", "update_startup_type",
  "DesktopShortcutChk", "StartMenuShortcutChk", "QuickLaunchChk", "ShouldStartWithWindowsChk",
  "InstallSearchServer", "global_startup_check", "global_cover_unionId",
}

local function probe_record()
  local out = assert(io.open(assert(os.getenv("INSTALL_PROBE_OUT")), "w"))
  for _, name in ipairs(probed_globals) do
    out:write(name, "=", tostring(_G[name]), "\n")
  end
  out:write("oem_union_id=", tostring(oem_union_id), "\n")
  out:write("installed_union_id=", tostring(installed_union_id), "\n")
  out:close()
end

local real_before_init = ORVSE_BeforeInit
function ORVSE_BeforeInit()
  real_before_init()
  probe_record()
  os.exit(0)
end
