-- Settings of the start-up benchmark's one-file install: its own mutex name and folder.
global_version = "1.0.0.1"
global_app_id = 163
global_install_mutex_guid = "Global\\h1-bench-unpack"
global_install_path = "C:\\h1-bench-unpack"
