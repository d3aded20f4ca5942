-- Settings of the product this installer installs. The host and the install script read
-- these globals; the product's uninstaller reads the copy the install leaves beside it.
-- Host names, addresses and contact numbers are deployment values of this build.
global_install_basepath = "ZUZeved"
global_http_Agent = "MIRAVEL2020"
global_union_id = 26300
global_union_id_x64 = 26300
global_app_id = 163
global_version = "1.0.0.48"
global_product_name = "岚樾C盘清理大师"
global_shortcut_name = "岚樾C盘清理大师"
global_product_name_inner = "ZUZeved"
global_company_name = "Example Co."
global_legalcopyright = "版权所有 © 2020 Example Co. 保留所有权利。"
global_main_app_name = "DOVIzizodaRiva.exe"
global_main_app_name_inner = "DOVIzizodaRiva.exe"
global_old_product_name = "DOVIzizodaRiva"
global_licence_url = "https://www.example.com/licence.html"
-- For package managers: the build writes a winget manifest and a Chocolatey package from
-- these and the values above. The installer is published as <url>/<version>/<file name>.
global_package_id = "ExampleCo.ZUZeved"
global_package_locale = "zh-CN"
global_package_url = "https://www.example.com/download"
global_package_licence = "Proprietary"
global_package_description = "清理 C 盘中的垃圾文件，释放磁盘空间。"
global_need_disk_space = 111142715
global_main_wnd_cls = "ZUZevedWnd"
global_uninst_sub_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUZeved"
global_reg_sub_key = "SOFTWARE\\ZUZeved"
global_reg_run_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\ZUZeved"
global_startup_check_visable = true
global_disable_cover = false
global_cover_unionId = false
global_show_completewindow = true
global_uninstall_useui = true
global_uninstall_no_start_prompt = true
global_create_log_folder = false
global_udp_un_install_port = 8100
global_udp_install_uninstall_url = "udp.stat.example.net"
global_install_PostURL = "http://stat.example.net/api/InstallStat"
global_Uninstall_PostURL = "http://stat.example.net/api/UnInstallStat"
global_Uninstall_Suggesstion_url = "https://www.example.com/feedback.html?ruleShow=true"
global_AwardLnk_url = "https://www.example.com/feedback.html?ruleShow=true"
global_Uninstall_ReasonURL = "http://feedback.example.org/api/v1/feedback/add"
global_kf_QQ = 5550100
global_kf_QQQ = "https://www.example.com/support/group"
global_startuseexplorer_level = true
global_analyze_unionid_from_commandline = true
global_disable_analyze_params_from_file_name = false
global_enable_ss_install = true
