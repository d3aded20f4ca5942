-- Uninstall procedure, written out for the product's own uninstaller.
function ORVSE_Uninstall() end
