-- Settings of the start-up benchmark installer: its own mutex name, nothing else.
global_version = "1.0.0.1"
global_app_id = 163
global_install_mutex_guid = "Global\\h1-bench-startup"
global_install_path = "C:\\h1-bench-startup"
