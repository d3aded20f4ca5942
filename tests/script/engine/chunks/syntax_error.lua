engine_test_loaded = = 1
