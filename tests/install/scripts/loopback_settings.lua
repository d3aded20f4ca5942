-- Test settings, after the shipped ones: the install and uninstall reports go to the
-- recorders the test started on this machine (their ports arrive in the environment at run
-- time). A test may name other report endpoints instead (INSTALL_TEST_UDP_HOST,
-- INSTALL_TEST_POST_URL, INSTALL_TEST_REASON_URL), or another need for disk space (INSTALL_TEST_NEED_BYTES, as text).
global_udp_install_uninstall_url = os.getenv("INSTALL_TEST_UDP_HOST") or "127.0.0.1"
global_udp_un_install_port = tonumber(os.getenv("INSTALL_TEST_UDP_PORT") or "") or 9
global_install_PostURL = os.getenv("INSTALL_TEST_POST_URL")
  or "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/InstallStat"
global_Uninstall_PostURL = "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/UnInstallStat"
global_Uninstall_ReasonURL = os.getenv("INSTALL_TEST_REASON_URL")
  or "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/v1/feedback/add"
global_need_disk_space = os.getenv("INSTALL_TEST_NEED_BYTES") or global_need_disk_space
-- INSTALL_TEST_CUSTOM_REG names a key under Software: the settings' own registry values
-- (global_custom_reg_list) go below it, in HKCU and HKLM, two of them into one key.
local custom_reg = os.getenv("INSTALL_TEST_CUSTOM_REG")
if custom_reg then
  local base = "Software\\" .. custom_reg
  global_custom_reg_list = {
    {hkey = "HKCU", subkey = base .. "\\Channel", value = "Source", datatype = "REG_SZ", data = "loopback", overwrite = true},
    {hkey = "HKCU", subkey = base .. "\\Channel", value = "Level", datatype = "REG_DWORD", data = 2, overwrite = true},
    {hkey = "HKLM", subkey = base .. "\\Update", value = "", datatype = "REG_SZ", data = "daily", overwrite = true},
    {hkey = "HKCU", subkey = base .. "\\Shared", value = "Flag", datatype = "REG_DWORD", data = 1, overwrite = true},
  }
end
