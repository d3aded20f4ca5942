-- Settings of Lumenote, the second sample product: a per-user install (no administrator
-- rights, the user's own Programs folder, the uninstall entry in HKCU), with no service and
-- no firewall rule. The build reads global_install_scope for the installers' manifests and
-- the package managers' files; the engine reads the scope back from its own manifest.
global_install_scope = "user"
global_install_basepath = "Lumenote"
global_version = "1.2.0.7"
global_product_name = "Lumenote"
global_shortcut_name = "Lumenote"
global_product_name_inner = "Lumenote"
global_company_name = "Example Co."
global_legalcopyright = "Copyright © 2021 Example Co."
global_main_app_name = "Lumenote.exe"
global_main_app_name_inner = "Lumenote.exe"
global_main_wnd_cls = "LumenoteWnd"
global_app_id = 271
global_licence_url = "https://www.example.com/lumenote/licence.html"
global_package_id = "ExampleCo.Lumenote"
global_package_locale = "en-US"
global_package_url = "https://www.example.com/lumenote/download"
global_package_licence = "Proprietary"
global_package_description = "Small notes, kept in the user's own folder."
global_need_disk_space = 1048576
-- The user's own hive, as a per-user install must write it.
global_uninst_sub_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenote"
global_reg_sub_key = "Software\\Lumenote"
global_startup_check_visable = false
global_disable_cover = false
global_show_completewindow = true
global_uninstall_useui = true
global_uninstall_no_start_prompt = true
global_enable_ss_install = true
