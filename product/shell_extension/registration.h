// The extension's registration under HKCR\CLSID.
#pragma once

#include <windows.h>

namespace shellext {

// Writes HKCR\CLSID\{clsid} (default value: the extension's name) and its InprocServer32
// key (default value: this DLL's full path, ThreadingModel "Apartment").
HRESULT Register();
// Deletes HKCR\CLSID\{clsid} with everything under it; absent keys count as deleted.
HRESULT Unregister();

}  // namespace shellext
