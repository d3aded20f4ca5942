-- Install script of the unattended-run probe: every kind of box an install can raise, in
-- one run. The answers go to the file DEPLOY_PROBE_OUT names; the script error at the end
-- raises the error box.

-- The install folder the command line names, taken as the product's script takes it: a
-- silent run refuses to start without one.
function ORVSE_BeforeInit()
  for _, arg in ipairs(Lua_GetCommandLineArgv() or {}) do
    if string.sub(arg, 1, 6) == "-path=" then
      global_install_path = string.sub(arg, 7)
    end
  end
end

function ORVSE_OnInstall()
  local answers = {}
  -- Yes and No, with No the default button.
  answers[#answers + 1] = tostring(Lua_MsgBox("probe question", "probe caption", 4 + 256))
  -- The question after a failed deletion: the test holds this file open.
  answers[#answers + 1] = tostring(Lua_DeleteFile(os.getenv("DEPLOY_PROBE_LOCKED")))
  -- No network for posts either, when told.
  answers[#answers + 1] = tostring(Lua_HttpPost(os.getenv("DEPLOY_PROBE_URL") or "", "{}"))
  local out = io.open(os.getenv("DEPLOY_PROBE_OUT"), "w")
  out:write(table.concat(answers, "\n"), "\n")
  out:close()
  if os.getenv("DEPLOY_PROBE_FAIL") == "1" then
    error("probe script error")
  end
end
