#pragma once
// Run-time binding of the simulator client library SimConnect.dll.
#include <cstddef>

#include "sim/SimTypes.h"

// True when the library is loaded (loading it by its bare name the first time).
bool EnsureSimLibrary();
// Loads the library from `path`, searching neither the current directory nor the PATH. A library
// that lacks one of the four functions the program calls is released and counts as not found.
bool LoadSimLibrary(const char* path);
void UnloadSimLibrary();
void BindSimEntryPoints();
void ClearSimEntryPoints();
// The four functions the program calls, or null while no usable library is loaded.
const SimFunctions* LoadedSimFunctions();

// The slots, for inspection: one per entry-point name, in lookup order; null when not bound.
std::size_t SimEntryPointCount();
const char* SimEntryPointName(std::size_t slot);
void* SimEntryPointAddress(std::size_t slot);
