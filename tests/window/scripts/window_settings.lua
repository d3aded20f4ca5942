-- Window test settings, after the shipped ones. Each knob comes from the environment the
-- test gives the installer, so one installer serves every window test.
global_app_id = tonumber(os.getenv("WINDOW_TEST_APP_ID") or "") or global_app_id
if os.getenv("WINDOW_TEST_NO_COMPLETION_VIEW") then
  global_show_completewindow = false
end
-- Text on purpose: the window reads the value as text whatever it is.
global_need_disk_space = os.getenv("WINDOW_TEST_NEED_BYTES") or global_need_disk_space
if os.getenv("WINDOW_TEST_NO_NEED_BYTES") then
  global_need_disk_space = nil
end
