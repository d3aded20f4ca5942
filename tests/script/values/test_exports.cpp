// A DLL for the tests of typed export calls: exports of 0 to 16 word arguments that record
// what they received, results of every width and kind, and one that sets the last error.
// Exports are stdcall (the Win32 API convention) except CdeclSum3.
#include <windows.h>

#include <cstdint>
#include <initializer_list>

#define EXPORT extern "C" __declspec(dllexport)

using Word = uintptr_t;

namespace {

Word g_words[16];
int g_count = -1;

Word Record(int count, std::initializer_list<Word> words) {
    g_count = count;
    int i = 0;
    for (Word w : words) g_words[i++] = w;
    return static_cast<Word>(count);
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

EXPORT Word WINAPI Args0(void) { return Record(0, {}); }
EXPORT Word WINAPI Args1(Word a1) { return Record(1, {a1}); }
EXPORT Word WINAPI Args2(Word a1, Word a2) { return Record(2, {a1, a2}); }
EXPORT Word WINAPI Args3(Word a1, Word a2, Word a3) { return Record(3, {a1, a2, a3}); }
EXPORT Word WINAPI Args4(Word a1, Word a2, Word a3, Word a4) { return Record(4, {a1, a2, a3, a4}); }
EXPORT Word WINAPI Args5(Word a1, Word a2, Word a3, Word a4, Word a5) {
    return Record(5, {a1, a2, a3, a4, a5});
}
EXPORT Word WINAPI Args6(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6) {
    return Record(6, {a1, a2, a3, a4, a5, a6});
}
EXPORT Word WINAPI Args7(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) {
    return Record(7, {a1, a2, a3, a4, a5, a6, a7});
}
EXPORT Word WINAPI Args8(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8) {
    return Record(8, {a1, a2, a3, a4, a5, a6, a7, a8});
}
EXPORT Word WINAPI Args9(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9) {
    return Record(9, {a1, a2, a3, a4, a5, a6, a7, a8, a9});
}
EXPORT Word WINAPI Args10(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10) {
    return Record(10, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10});
}
EXPORT Word WINAPI Args11(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11) {
    return Record(11, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11});
}
EXPORT Word WINAPI Args12(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11, Word a12) {
    return Record(12, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12});
}
EXPORT Word WINAPI Args13(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11, Word a12, Word a13) {
    return Record(13, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13});
}
EXPORT Word WINAPI Args14(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11, Word a12, Word a13, Word a14) {
    return Record(14, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14});
}
EXPORT Word WINAPI Args15(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11, Word a12, Word a13, Word a14, Word a15) {
    return Record(15, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15});
}
EXPORT Word WINAPI Args16(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8, Word a9,
                          Word a10, Word a11, Word a12, Word a13, Word a14, Word a15, Word a16) {
    return Record(16, {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16});
}

// What the last ArgsN call received: how many words, and each word's halves (the high half
// is 0 where words are 32 bits), or the byte at offset k of the place word i points to.
EXPORT int WINAPI RecordedCount(void) { return g_count; }
EXPORT uint32_t WINAPI RecordedLow(int i) { return static_cast<uint32_t>(g_words[i]); }
EXPORT uint32_t WINAPI RecordedHigh(int i) {
    return static_cast<uint32_t>(static_cast<uint64_t>(g_words[i]) >> 32);
}
EXPORT uint32_t WINAPI RecordedByte(int i, int k) {
    return reinterpret_cast<const unsigned char*>(g_words[i])[k];
}

EXPORT Word WINAPI Identity(Word value) { return value; }
EXPORT int WINAPI PointerWidth(void) { return static_cast<int>(sizeof(void*)); }
EXPORT Word WINAPI AllBits(void) { return ~Word{0}; }
// All bits above the low 32 set: "int", "uint" and "bool" see 0 on win64 (and on win32,
// where the word has no such bits).
EXPORT Word WINAPI HighBitsOnly(void) { return static_cast<Word>(~uint64_t{0} << 32); }
// "你好A" in code page 936.
EXPORT const char* WINAPI AnsiText(void) {
    return "\xC4\xE3\xBA\xC3"
           "A";
}
EXPORT const wchar_t* WINAPI WideText(void) { return L"wide \u4E2D\u6587"; }
EXPORT const void* WINAPI NullPointer(void) { return nullptr; }

EXPORT Word WINAPI FailWith(DWORD code) {
    SetLastError(code);
    return 0;
}
EXPORT Word WINAPI WriteDword(uint32_t* place, uint32_t value) {
    *place = value;
    return 1;
}
EXPORT int __cdecl CdeclSum3(int a, int b, int c) { return a + b + c; }
EXPORT DWORD WINAPI ProcessIdSeenByDll(void) { return GetCurrentProcessId(); }

// A hidden top-level window of class className titled title, for FindWindowW; its handle.
EXPORT HWND WINAPI MakeWindow(const wchar_t* className, const wchar_t* title) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}
EXPORT BOOL WINAPI DestroyMadeWindow(HWND window) { return DestroyWindow(window); }
