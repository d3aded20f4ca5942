-- Settings of the start-up test installer. Tests run in parallel, so each one chooses its
-- own mutex name, silent switches and install folder through the environment.
global_version = "1.0.0.1"
global_app_id = 163
global_install_mutex_guid = os.getenv("H1_TEST_MUTEX")
global_enable_ss_install = os.getenv("H1_TEST_ENABLE_SS") == "1"
global_ss_install = os.getenv("H1_TEST_SS") == "1"
global_install_path = os.getenv("H1_TEST_INSTALL_PATH")
