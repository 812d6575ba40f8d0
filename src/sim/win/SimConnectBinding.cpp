// The simulator client library is optional: it is loaded at run time, and every entry point the
// program might use is looked up into a slot. State lives at module level because there is one
// library per process and it must outlive the window that uses it.
#include "sim/win/SimConnectBinding.h"

#include <windows.h>

#include <array>
#include <cstddef>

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
static_assert(kSlotOpen < 65 && kSlotCallDispatch < 65 && kSlotMap < 65 && kSlotTransmit < 65);

// Owns the loaded library. Its one static instance releases the library once at process end;
// the session is deliberately never closed through the library.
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

}  // namespace

bool EnsureSimLibrary() {
  if (SimLibraryHandle.Get() != nullptr) return true;
  return LoadSimLibrary("SimConnect.dll");
}

bool LoadSimLibrary(const char* path) {
  UnloadSimLibrary();
  HMODULE module = LoadWithoutCurrentDirectory(path);
  if (module == nullptr) return false;
  SimLibraryHandle.Reset(module);
  BindSimEntryPoints();
  if (LoadedSimFunctions() == nullptr) {
    // Calling through an empty slot would crash later; such a library is as good as absent.
    UnloadSimLibrary();
    return false;
  }
  return true;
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
