-- Install procedure: the five events the engine runs.
function ORVSE_BeforeInit() end
function ORVSE_BeforeInstall() end
function ORVSE_OnInstall() end
function ORVSE_BeforeComplete() end
function ORVSE_AfterComplete() end
