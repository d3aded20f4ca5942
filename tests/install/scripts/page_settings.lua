-- Test settings for the uninstaller's page, after the loopback ones: the page starts with
-- its confirmation view (the shipped settings leave it out).
global_uninstall_no_start_prompt = false
