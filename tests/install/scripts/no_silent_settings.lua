-- Test settings, after the shipped ones: silent installs are not allowed by the settings.
global_enable_ss_install = false
