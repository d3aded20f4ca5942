-- Install script of the start-up benchmark's one-file install: the install event unpacks
-- the payload into the install folder, the other events do nothing.
function ORVSE_BeforeInit() end
function ORVSE_BeforeInstall() end
function ORVSE_OnInstall()
  Lua_CreateDirectory(InstallPath)
  if not Lua_UnCompress7z("App.7z", InstallPath) then os.exit(5) end
end
function ORVSE_BeforeComplete() end
function ORVSE_AfterComplete() end
