engine_test_loaded = 42
