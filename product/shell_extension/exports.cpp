// The in-process COM server's exports. The stand-in registers and unregisters itself but
// serves no shell objects, so the shell never loads it for work.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include "registration.h"

STDAPI DllRegisterServer() { return shellext::Register(); }

STDAPI DllUnregisterServer() { return shellext::Unregister(); }

// regsvr32 "/i" calls this after DllRegisterServer, "/u /i" instead of DllUnregisterServer.
STDAPI DllInstall(BOOL install, PCWSTR) { return install ? shellext::Register() : shellext::Unregister(); }

STDAPI DllGetClassObject(REFCLSID, REFIID, void** object) {
    if (object) *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() { return S_OK; }
