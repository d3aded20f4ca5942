/*
 * Suspends the given threads, walks their stacks with DbgHelp and turns the frames into text
 * lines. DescribeThreadStacks brackets the work: symbols are set up for the process before
 * WalkStack runs and released after it, since DescribeAddress and ModuleName look addresses up in
 * that state.
 */
#include "thread_stacks.h"

#include <dbghelp.h>

#include <cwchar>

namespace debugrun {
namespace {

constexpr int kMaxFrames = 48;

// base is left untouched when no module is found, so the caller's 0 stands and the offset shown is
// the address itself.
std::wstring ModuleName(HANDLE process, DWORD64 address, DWORD64& base) {
    IMAGEHLP_MODULEW64 module{};
    module.SizeOfStruct = sizeof module;
    if (!SymGetModuleInfoW64(process, address, &module)) return L"?";
    base = module.BaseOfImage;
    return module.ModuleName;
}

std::wstring DescribeAddress(HANDLE process, DWORD64 address) {
    DWORD64 base = 0;
    std::wstring module = ModuleName(process, address, base);
    // The symbol name runs past the end of the struct, so the buffer adds room for 256 characters;
    // MaxNameLen must stay within that.
    alignas(SYMBOL_INFOW) unsigned char storage[sizeof(SYMBOL_INFOW) + 256 * sizeof(wchar_t)] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFOW*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    wchar_t text[400];
    if (SymFromAddrW(process, address, &displacement, symbol))
        swprintf(text, 400, L"%ls!%ls+0x%llx", module.c_str(), symbol->Name, static_cast<unsigned long long>(displacement));
    else
        swprintf(text, 400, L"%ls+0x%llx", module.c_str(), static_cast<unsigned long long>(address - base));
    return text;
}

void WalkStack(HANDLE process, HANDLE thread, std::vector<std::wstring>& lines) {
    CONTEXT context{};
    context.ContextFlags = CONTEXT_FULL;
    if (!GetThreadContext(thread, &context)) {
        lines.push_back(L"  (no context: error " + std::to_wstring(GetLastError()) + L")");
        return;
    }
    STACKFRAME64 frame{};
#ifdef _WIN64
    const DWORD machine = IMAGE_FILE_MACHINE_AMD64;
    frame.AddrPC.Offset = context.Rip;
    frame.AddrFrame.Offset = context.Rbp;
    frame.AddrStack.Offset = context.Rsp;
#else
    const DWORD machine = IMAGE_FILE_MACHINE_I386;
    frame.AddrPC.Offset = context.Eip;
    frame.AddrFrame.Offset = context.Ebp;
    frame.AddrStack.Offset = context.Esp;
#endif
    frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
    // The first call yields the frame the registers describe, later ones its callers. The walk
    // ends on failure, at a zero address or after 48 frames, which bounds deep recursion.
    for (int i = 0; i < kMaxFrames; ++i) {
        if (!StackWalk64(machine, process, thread, &frame, &context, nullptr, SymFunctionTableAccess64,
                         SymGetModuleBase64, nullptr) ||
            frame.AddrPC.Offset == 0)
            break;
        lines.push_back(L"  " + DescribeAddress(process, frame.AddrPC.Offset));
    }
}

}  // namespace

std::vector<std::wstring> DescribeThreadStacks(HANDLE process, const std::map<DWORD, HANDLE>& threads) {
    std::vector<std::wstring> lines;
    // Stopped first, so the stacks are read as they stand.
    for (const auto& [id, thread] : threads) SuspendThread(thread);
    // TRUE takes in the modules already loaded in the process. If this fails, the result still has
    // a heading per thread, without frames.
    const bool symbols = SymInitializeW(process, nullptr, TRUE);
    for (const auto& [id, thread] : threads) {
        lines.push_back(L"thread " + std::to_wstring(id) + L":");
        if (symbols) WalkStack(process, thread, lines);
    }
    if (symbols) SymCleanup(process);
    for (const auto& [id, thread] : threads) ResumeThread(thread);
    return lines;
}

}  // namespace debugrun
