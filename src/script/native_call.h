// The call of a DLL export with one pointer-sized word per argument: the one place where
// the two targets differ in how an export is called.
//   win32: the words are pushed last to first; stdcall (the export removes them) unless
//          callerCleans asks for cdecl; the result is the 32-bit EAX.
//   win64: the Microsoft x64 convention (first four words in RCX, RDX, R8, R9, the rest on
//          the stack); callerCleans is accepted and ignored; the result is the whole RAX.
// The compiler builds each call from a function type chosen by the argument count.
#pragma once

#include <windows.h>

#include <cstdint>

namespace script {

using NativeWord = uintptr_t;

// The most arguments one call of an export can take.
constexpr int kMaxExportArguments = 16;

struct NativeResult {
    NativeWord value;
    DWORD lastError;  // read straight after the export returned
};

// Calls export with words[0] to words[count - 1] as its arguments; count is at most
// kMaxExportArguments.
NativeResult CallNative(const void* exportAddress, const NativeWord* words, int count, bool callerCleans);

}  // namespace script
