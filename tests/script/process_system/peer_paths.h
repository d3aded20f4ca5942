// Where the tests of this folder find their peer program.
#pragma once

#include "test_paths.h"

inline constexpr const wchar_t* kProcessPeerExe =
    TEST_BINARY_DIR L"\\tests\\script\\process_system\\process_peer.exe";
