-- Appended to the install script: the run ends in a script error after the registry is
-- written, when the start menu's entries are made.
function DeleteFileAndDirect()
  error("upgrade test: a script error after the registry")
end
