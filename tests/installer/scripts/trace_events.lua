-- Install script of the start-up test installer: every event appends its name and the
-- globals the host hands over to the trace file named by H1_TEST_TRACE, and the event
-- named by H1_TEST_FAIL_EVENT raises error("x") after that.
local trace_path = os.getenv("H1_TEST_TRACE")
local fail = os.getenv("H1_TEST_FAIL_EVENT")

local function record(name)
  if not trace_path then return end
  local f = assert(io.open(trace_path, "a"))
  f:write(name, " ss=", tostring(global_ss_install), " path=", tostring(InstallPath), "\n")
  f:close()
end

for _, name in ipairs({"ORVSE_BeforeInit", "ORVSE_BeforeInstall", "ORVSE_OnInstall",
                       "ORVSE_BeforeComplete", "ORVSE_AfterComplete"}) do
  _G[name] = function()
    record(name)
    if fail == name then error("x") end
  end
end
