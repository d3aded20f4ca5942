-- Settings of the product this installer installs.
global_version = "1.0.0.48"
global_product_name = "岚樾C盘清理大师"
