-- Version B of the product for the upgrade tests: another version number, and a value of
-- its own under a key version A does not have.
global_version = "1.0.0.49"
global_custom_reg_list = {
  {hkey = "HKLM", subkey = "SOFTWARE\\ZUZeved\\SinceB", value = "Feature", datatype = "REG_SZ", data = "on",
   overwrite = true},
}
