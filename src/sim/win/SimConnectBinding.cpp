// The simulator client library is optional: it is loaded at run time, and every entry point the
// program might use is looked up into a slot. State lives at module level because there is one
// library per process and it must outlive the window that uses it.
#include "sim/win/SimConnectBinding.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <string>

#include "sim/win/SimConnectAssembly.h"

namespace {

constexpr std::array<const char*, 65> kSimEntryPointNames = {
    "SimConnect_AddClientEventToNotificationGroup",
    "SimConnect_AddToClientDataDefinition",
    "SimConnect_AddToDataDefinition",
    "SimConnect_AICreateEnrouteATCAircraft",
    "SimConnect_AICreateNonATCAircraft",
    "SimConnect_AICreateParkedATCAircraft",
    "SimConnect_AICreateSimulatedObject",
    "SimConnect_AIReleaseControl",
    "SimConnect_AIRemoveObject",
    "SimConnect_AISetAircraftFlightPlan",
    "SimConnect_CallDispatch",
    "SimConnect_CameraSetRelative6DOF",
    "SimConnect_ClearClientDataDefinition",
    "SimConnect_ClearDataDefinition",
    "SimConnect_ClearInputGroup",
    "SimConnect_Close",
    "SimConnect_ExecuteMissionAction",
    "SimConnect_CreateClientData",
    "SimConnect_FlightLoad",
    "SimConnect_FlightPlanLoad",
    "SimConnect_FlightSave",
    "SimConnect_GetLastSentPacketID",
    "SimConnect_GetNextDispatch",
    "SimConnect_InsertString",
    "SimConnect_MapClientDataNameToID",
    "SimConnect_MapClientEventToSimEvent",
    "SimConnect_MapInputEventToClientEvent",
    "SimConnect_MenuAddItem",
    "SimConnect_MenuAddSubItem",
    "SimConnect_MenuDeleteItem",
    "SimConnect_MenuDeleteSubItem",
    "SimConnect_Open",
    "SimConnect_RemoveClientEvent",
    "SimConnect_RemoveInputEvent",
    "SimConnect_RequestClientData",
    "SimConnect_RequestDataOnSimObject",
    "SimConnect_RequestDataOnSimObjectType",
    "SimConnect_RequestReservedKey",
    "SimConnect_RequestResponseTimes",
    "SimConnect_RequestSystemState",
    "SimConnect_RetrieveString",
    "SimConnect_SetClientData",
    "SimConnect_SetDataOnSimObject",
    "SimConnect_SetInputGroupPriority",
    "SimConnect_SetInputGroupState",
    "SimConnect_SetNotificationGroupPriority",
    "SimConnect_SetSystemEventState",
    "SimConnect_SetSystemState",
    "SimConnect_SubscribeToSystemEvent",
    "SimConnect_TransmitClientEvent",
    "SimConnect_UnsubscribeFromSystemEvent",
    "SimConnect_WeatherCreateStation",
    "SimConnect_WeatherCreateThermal",
    "SimConnect_WeatherRemoveStation",
    "SimConnect_WeatherRemoveThermal",
    "SimConnect_WeatherRequestCloudState",
    "SimConnect_WeatherRequestInterpolatedObservation",
    "SimConnect_WeatherRequestObservationAtNearestStation",
    "SimConnect_WeatherRequestObservationAtStation",
    "SimConnect_WeatherSetDynamicUpdateRate",
    "SimConnect_WeatherSetModeCustom",
    "SimConnect_WeatherSetModeGlobal",
    "SimConnect_WeatherSetModeServer",
    "SimConnect_WeatherSetModeTheme",
    "SimConnect_WeatherSetObservation",
};

constexpr std::size_t SlotOf(const char* name) {
  for (std::size_t i = 0; i < kSimEntryPointNames.size(); ++i) {
    const char* a = kSimEntryPointNames[i];
    const char* b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return i;
  }
  return kSimEntryPointNames.size();
}
constexpr std::size_t kSlotOpen = SlotOf("SimConnect_Open");
constexpr std::size_t kSlotCallDispatch = SlotOf("SimConnect_CallDispatch");
constexpr std::size_t kSlotMap = SlotOf("SimConnect_MapClientEventToSimEvent");
constexpr std::size_t kSlotTransmit = SlotOf("SimConnect_TransmitClientEvent");
constexpr std::size_t kSlotClose = SlotOf("SimConnect_Close");
constexpr std::size_t kSlotLastPacket = SlotOf("SimConnect_GetLastSentPacketID");
static_assert(kSlotOpen < 65 && kSlotCallDispatch < 65 && kSlotMap < 65 && kSlotTransmit < 65 &&
              kSlotClose < 65 && kSlotLastPacket < 65);

// The side-by-side editions, newest first, with the manifest naming each.
struct AssemblyVersion {
  const char* Version;
  WORD Manifest;
};
constexpr AssemblyVersion kAssemblyVersions[] = {
    {"10.0.62615.0", IDR_SIMCONNECT_62615},
    {"10.0.61259.0", IDR_SIMCONNECT_61259},
    {"10.0.61242.0", IDR_SIMCONNECT_61242},
    {"10.0.60905.0", IDR_SIMCONNECT_60905},
};

// Owns the loaded library. Its one static instance releases the library once at process end,
// after the window has closed its session; a connection attempt still running then holds a
// reference of its own, so the code it runs stays mapped.
class SimLibrary {
 public:
  SimLibrary() = default;
  SimLibrary(const SimLibrary&) = delete;
  SimLibrary& operator=(const SimLibrary&) = delete;
  ~SimLibrary() { Reset(); }

  HMODULE Get() const { return Module_; }
  void Reset(HMODULE module = nullptr) {
    if (Module_ != nullptr) FreeLibrary(Module_);
    Module_ = module;
  }

 private:
  HMODULE Module_ = nullptr;
};

SimLibrary SimLibraryHandle;
std::array<FARPROC, kSimEntryPointNames.size()> SimEntryPoints{};
// The four called slots with their published prototypes; all set or all null.
SimFunctions SimCalled;

template <typename Fn>
Fn Typed(FARPROC address) {
  // Converting through void* keeps the compiler from warning about the function type change;
  // the prototype is the one the library publishes for this name.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

// The program's folder, the system folder and side-by-side redirection; never the current
// directory. Every system the program starts on (Windows 10 1607 and later) knows the flag.
HMODULE LoadWithoutCurrentDirectory(const char* path) {
  return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

// The module holding this code (the program, or a test program), where the manifests are.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

// Loads the library through an activation context that names one side-by-side version. The
// context exists only for the load: the program itself depends on no version.
HMODULE LoadFromAssembly(WORD manifest, DWORD& error) {
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.hModule = ThisModule();
  request.lpResourceName = MAKEINTRESOURCEW(manifest);
  HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return nullptr;
  }
  HMODULE module = nullptr;
  ULONG_PTR cookie = 0;
  if (ActivateActCtx(context, &cookie)) {
    // The assembly redirects the bare name; the flags keep the current directory out all the same.
    module = LoadLibraryExW(L"SimConnect.dll", nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    error = module ? ERROR_SUCCESS : GetLastError();
    DeactivateActCtx(0, cookie);
  } else {
    error = GetLastError();
  }
  ReleaseActCtx(context);
  return module;
}

std::string DescribeLoadError(DWORD error) {
  switch (error) {
    case ERROR_MOD_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "not found";
    case ERROR_BAD_EXE_FORMAT:
#ifdef _WIN64
      return "wrong architecture (not a 64-bit library)";
#else
      return "wrong architecture (not a 32-bit library)";
#endif
    case ERROR_SXS_CANT_GEN_ACTCTX:
    case ERROR_SXS_ASSEMBLY_NOT_FOUND:
      return "not installed";
    default:
      return "error " + std::to_string(error);
  }
}

// Takes a freshly loaded module: binds it, or releases it when it lacks a called function.
bool Adopt(HMODULE module, std::string* failure) {
  SimLibraryHandle.Reset(module);
  BindSimEntryPoints();
  if (LoadedSimFunctions() != nullptr) return true;
  // Calling through an empty slot would crash later; such a library is as good as absent.
  if (failure) {
    *failure = "lacks";
    for (std::size_t slot : {kSlotOpen, kSlotCallDispatch, kSlotMap, kSlotTransmit})
      if (SimEntryPoints[slot] == nullptr) *failure += std::string(" ") + kSimEntryPointNames[slot];
  }
  UnloadSimLibrary();
  return false;
}

}  // namespace

bool EnsureSimLibrary(std::vector<std::string>* report) {
  if (SimLibraryHandle.Get() != nullptr) return true;
  std::string failure;
  const bool loaded = LoadSimLibrary("SimConnect.dll", &failure);
  if (report) report->push_back("SimConnect.dll, program folder and system folders: " + (loaded ? "loaded" : failure));
  if (loaded) return true;
  for (const auto& assembly : kAssemblyVersions) {
    DWORD error = ERROR_SUCCESS;
    HMODULE module = LoadFromAssembly(assembly.Manifest, error);
    const bool adopted = module != nullptr && Adopt(module, &failure);
    if (report)
      report->push_back(std::string("SimConnect.dll, side by side ") + assembly.Version + ": " +
                        (adopted ? "loaded" : module ? failure : DescribeLoadError(error)));
    if (adopted) return true;
  }
  return false;
}

bool LoadSimLibrary(const char* path, std::string* failure) {
  UnloadSimLibrary();
  HMODULE module = LoadWithoutCurrentDirectory(path);
  if (module == nullptr) {
    if (failure) *failure = DescribeLoadError(GetLastError());
    return false;
  }
  return Adopt(module, failure);
}

std::vector<std::string> SimAssemblyVersions() {
  std::vector<std::string> versions;
  for (const auto& assembly : kAssemblyVersions) versions.emplace_back(assembly.Version);
  return versions;
}

void UnloadSimLibrary() {
  SimLibraryHandle.Reset();
  ClearSimEntryPoints();
}

void BindSimEntryPoints() {
  for (std::size_t i = 0; i < kSimEntryPointNames.size(); ++i)
    SimEntryPoints[i] = GetProcAddress(SimLibraryHandle.Get(), kSimEntryPointNames[i]);
  SimCalled.Open = Typed<SimConnectOpenFn>(SimEntryPoints[kSlotOpen]);
  SimCalled.CallDispatch = Typed<SimConnectCallDispatchFn>(SimEntryPoints[kSlotCallDispatch]);
  SimCalled.MapClientEventToSimEvent = Typed<SimConnectMapClientEventToSimEventFn>(SimEntryPoints[kSlotMap]);
  SimCalled.TransmitClientEvent = Typed<SimConnectTransmitClientEventFn>(SimEntryPoints[kSlotTransmit]);
  SimCalled.Close = Typed<SimConnectCloseFn>(SimEntryPoints[kSlotClose]);
  SimCalled.GetLastSentPacketID = Typed<SimConnectGetLastSentPacketIDFn>(SimEntryPoints[kSlotLastPacket]);
}

void ClearSimEntryPoints() {
  SimEntryPoints.fill(nullptr);
  SimCalled = SimFunctions{};
}

const SimFunctions* LoadedSimFunctions() {
  const bool complete = SimCalled.Open && SimCalled.CallDispatch && SimCalled.MapClientEventToSimEvent &&
                        SimCalled.TransmitClientEvent;
  return SimLibraryHandle.Get() != nullptr && complete ? &SimCalled : nullptr;
}

std::size_t SimEntryPointCount() { return kSimEntryPointNames.size(); }
const char* SimEntryPointName(std::size_t slot) { return kSimEntryPointNames.at(slot); }
void* SimEntryPointAddress(std::size_t slot) { return reinterpret_cast<void*>(SimEntryPoints.at(slot)); }
