function ORVSE_BeforeInit(
