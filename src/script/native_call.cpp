// Calls of DLL exports through function types of 0 to kMaxExportArguments word arguments,
// one table of them per calling convention of the target.
#include "script/native_call.h"

#include <array>
#include <utility>

namespace script {
namespace {

template <size_t>
using Word = NativeWord;

#if defined(_M_IX86) || defined(__i386__)
#define SCRIPT_STDCALL __attribute__((stdcall))
#define SCRIPT_CDECL __attribute__((cdecl))
#elif defined(_M_X64) || defined(__x86_64__)
// One convention: the caller always owns the stack.
#define SCRIPT_STDCALL
#define SCRIPT_CDECL
#else
#error "native calls are built for x86 and x64 Windows only"
#endif

// The export's type has one word parameter per element of I, in the target's convention.
template <bool CallerCleans, size_t... I>
NativeResult CallWith(const void* address, [[maybe_unused]] const NativeWord* words, std::index_sequence<I...>) {
    using Stdcall = NativeWord(SCRIPT_STDCALL*)(Word<I>...);
    using Cdecl = NativeWord(SCRIPT_CDECL*)(Word<I>...);
    void* code = const_cast<void*>(address);
    NativeWord value = CallerCleans ? reinterpret_cast<Cdecl>(code)(words[I]...)
                                    : reinterpret_cast<Stdcall>(code)(words[I]...);
    // Nothing may run between the export's return and this read of its last error.
    return {value, GetLastError()};
}

template <bool CallerCleans, size_t Count>
NativeResult CallWithCount(const void* address, const NativeWord* words) {
    return CallWith<CallerCleans>(address, words, std::make_index_sequence<Count>());
}

using Caller = NativeResult (*)(const void*, const NativeWord*);

template <bool CallerCleans, size_t... Count>
constexpr std::array<Caller, sizeof...(Count)> MakeCallers(std::index_sequence<Count...>) {
    return {{&CallWithCount<CallerCleans, Count>...}};
}

constexpr auto kStdcallCallers = MakeCallers<false>(std::make_index_sequence<kMaxExportArguments + 1>());
constexpr auto kCdeclCallers = MakeCallers<true>(std::make_index_sequence<kMaxExportArguments + 1>());

}  // namespace

NativeResult CallNative(const void* exportAddress, const NativeWord* words, int count, bool callerCleans) {
    const auto& callers = callerCleans ? kCdeclCallers : kStdcallCallers;
    return callers[static_cast<size_t>(count)](exportAddress, words);
}

}  // namespace script
