#pragma once
// Run-time binding of the simulator client library SimConnect.dll.
#include "sim/SimTypes.h"

// True when the library is loaded (loading it by its bare name the first time).
bool EnsureSimLibrary();
bool LoadSimLibrary(const char* path);
void UnloadSimLibrary();
void BindSimEntryPoints();
void ClearSimEntryPoints();
// The four functions the program calls, or null while no usable library is loaded.
const SimFunctions* LoadedSimFunctions();
