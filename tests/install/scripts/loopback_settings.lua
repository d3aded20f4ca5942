-- Test settings, after the shipped ones: the install and uninstall reports go to the
-- recorders the test started on this machine (their ports arrive in the environment at run
-- time). A test may name other report endpoints instead (INSTALL_TEST_UDP_HOST,
-- INSTALL_TEST_POST_URL), or another need for disk space (INSTALL_TEST_NEED_BYTES, as text).
global_udp_install_uninstall_url = os.getenv("INSTALL_TEST_UDP_HOST") or "127.0.0.1"
global_udp_un_install_port = tonumber(os.getenv("INSTALL_TEST_UDP_PORT") or "") or 9
global_install_PostURL = os.getenv("INSTALL_TEST_POST_URL")
  or "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/InstallStat"
global_Uninstall_PostURL = "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/UnInstallStat"
global_Uninstall_ReasonURL = "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/v1/feedback/add"
global_need_disk_space = os.getenv("INSTALL_TEST_NEED_BYTES") or global_need_disk_space
