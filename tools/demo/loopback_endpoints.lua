-- The demo's statistics endpoints: the loopback servers the demo runs around the install
-- and the uninstall (tests/stats/loopback_server.py hands their ports over in the environment).
global_install_PostURL = "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/InstallStat"
global_udp_install_uninstall_url = "127.0.0.1"
global_udp_un_install_port = tonumber(os.getenv("H5_UDP_PORT") or "9")
global_Uninstall_PostURL = "http://127.0.0.1:" .. (os.getenv("H5_HTTP_PORT") or "9") .. "/api/UnInstallStat"
