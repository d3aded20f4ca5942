-- Install script of the start-up benchmark: the five events do nothing.
function ORVSE_BeforeInit() end
function ORVSE_BeforeInstall() end
function ORVSE_OnInstall() end
function ORVSE_BeforeComplete() end
function ORVSE_AfterComplete() end
