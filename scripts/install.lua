-- Install procedure: the five events the engine runs, in this order. This build's events
-- only log and keep a record of their run; the product's install steps come later.
events_run = {}

local function event(name)
  events_run[#events_run + 1] = name
  Lua_Logout(name)
end

function ORVSE_BeforeInit()
  event("ORVSE_BeforeInit")
  global_install_path = global_install_path or
    ((os.getenv("ProgramFiles") or "C:\\Program Files") .. "\\" .. global_install_basepath)
end

function ORVSE_BeforeInstall()
  event("ORVSE_BeforeInstall")
  if InstallPath and InstallPath ~= "" then global_install_path = InstallPath end
end

function ORVSE_OnInstall() event("ORVSE_OnInstall") end
function ORVSE_BeforeComplete() event("ORVSE_BeforeComplete") end
function ORVSE_AfterComplete() event("ORVSE_AfterComplete") end
