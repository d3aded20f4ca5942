// Entry routine of the installer executable. For now it checks that the executable carries
// every resource the engine needs and reports each one on the debug output.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct EmbeddedResource {
    const wchar_t* type;
    const wchar_t* name;
};

// MAKEINTRESOURCE names cannot be printed; show them as #id.
void PrintableName(const wchar_t* name, wchar_t* out, size_t size) {
    if (IS_INTRESOURCE(name))
        swprintf(out, size, L"#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    else
        swprintf(out, size, L"%ls", name);
}

bool ReportResource(const EmbeddedResource& r) {
    HRSRC found = FindResourceW(nullptr, r.name, r.type);
    DWORD size = found ? SizeofResource(nullptr, found) : 0;
    HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    wchar_t name[32];
    PrintableName(r.name, name, 32);
    wchar_t line[256];
    swprintf(line, 256, L"ky resource %ls %ls: %lu bytes%ls\r\n", r.type, name,
             static_cast<unsigned long>(size), bytes && size ? L"" : L" (missing)");
    OutputDebugStringW(line);
    return bytes && size;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const EmbeddedResource resources[] = {
        {L"LUA", L"GLOBAL_VAR.LUAC"},
        {L"LUA", L"INSTSCRIPT.LUAC"},
        {L"LUA", L"UNINSTSCRIPT.LUAC"},
        {L"ZIP", MAKEINTRESOURCEW(249)},
        {L"_7Z", L"APP.7Z"},
    };
    bool complete = true;
    for (const EmbeddedResource& r : resources) complete = ReportResource(r) && complete;
    return complete ? 0 : 1;
}
