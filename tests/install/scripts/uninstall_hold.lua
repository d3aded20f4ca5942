-- Test addition to the uninstall script: ORVSE_OnUninstall waits while the file named by
-- UNINSTALL_TEST_HOLD exists, so a test decides how long the uninstall works. Nothing is
-- removed while it waits.
local hold_path = os.getenv("UNINSTALL_TEST_HOLD")
local shipped_on_uninstall = ORVSE_OnUninstall

local function held()
  if not hold_path then return false end
  local f = io.open(hold_path, "r")
  if f then f:close() return true end
  return false
end

function ORVSE_OnUninstall()
  local sleep = GLibTab.kernel32:Get("Sleep")
  while held() do
    sleep(50)
  end
  shipped_on_uninstall()
end
