-- The whole-install benchmark's settings: the install report goes to a loopback port that
-- nothing listens on, so the figures hold no network time.
global_install_PostURL = "http://127.0.0.1:9/api/InstallStat"
global_udp_install_uninstall_url = "127.0.0.1"
global_udp_un_install_port = 9
