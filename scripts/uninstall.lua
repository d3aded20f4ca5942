-- Uninstall procedure, written out for the product's own uninstaller beside the settings
-- copy. This build's procedure only logs; the uninstaller's steps come later.
function ORVSE_Uninstall()
  Lua_Logout("ORVSE_Uninstall")
end
