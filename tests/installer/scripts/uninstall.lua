-- Uninstall script of the test installers: a loadable chunk that does nothing.
function ORVSE_Uninstall() end
