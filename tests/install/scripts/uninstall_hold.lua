-- Test addition to the uninstall script: ORVSE_OnUninstall waits while the file named by
-- UNINSTALL_TEST_HOLD exists, so a test decides how long the uninstall works. Nothing is
-- removed while it waits. The file is only looked at, never opened, so the test can delete
-- it at any moment.
local hold_path = os.getenv("UNINSTALL_TEST_HOLD")
local shipped_on_uninstall = ORVSE_OnUninstall

function ORVSE_OnUninstall()
  local sleep = GLibTab.kernel32:Get("Sleep")
  while hold_path and Lua_PathFileExists(hold_path) do
    sleep(50)
  end
  shipped_on_uninstall()
end
