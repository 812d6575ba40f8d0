#pragma once
// Run-time binding of the simulator client library SimConnect.dll.
#include <cstddef>
#include <string>
#include <vector>

#include "simapi/SimTypes.h"

// True when the library is loaded. The first time it is looked for in the program's folder and
// the system's folders (never the current directory), then as the side-by-side assembly the
// simulator installs, each known version newest first. `report`, when given, receives one line
// per place tried and what came of it.
bool EnsureSimLibrary(std::vector<std::string>* report = nullptr);
// Loads the library from `path`, searching neither the current directory nor the PATH. A library
// that lacks one of the four functions the program calls is released and counts as not found.
// `failure`, when given, receives why it was not loaded.
bool LoadSimLibrary(const char* path, std::string* failure = nullptr);
void UnloadSimLibrary();
void BindSimEntryPoints();
void ClearSimEntryPoints();
// The functions the program calls, or null while no usable library is loaded.
const SimFunctions* LoadedSimFunctions();

// The side-by-side versions looked for, newest first.
std::vector<std::string> SimAssemblyVersions();

// The slots, for inspection: one per entry-point name, in lookup order; null when not bound.
std::size_t SimEntryPointCount();
const char* SimEntryPointName(std::size_t slot);
void* SimEntryPointAddress(std::size_t slot);
