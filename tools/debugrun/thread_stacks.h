// What each thread of a stopped-responding program is doing: the stack of every thread,
// one frame per line, as "module!symbol+offset" where the module names its symbols and
// "module+offset" where it does not. Written when a run times out, so a hang seen once in
// a test log can be traced to the call it waits in.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace debugrun {

// threads: the program's threads by id, as its debug events named them.
std::vector<std::wstring> DescribeThreadStacks(HANDLE process, const std::map<DWORD, HANDLE>& threads);

}  // namespace debugrun
