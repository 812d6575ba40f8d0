#pragma once
// The part of the simulator client interface this program uses, written from the interface's
// public documentation: the four functions it calls, the dispatch callback form and the two
// records it reads.
#include <cstdint>

#ifdef _WIN32
#define TAVREL_SIMAPI __stdcall
#else
#define TAVREL_SIMAPI
#endif

using SimHandleType = void*;
using SimResult = int32_t;  // HRESULT: negative means failure

inline bool SimSucceeded(SimResult r) { return r >= 0; }

constexpr uint32_t SIMCONNECT_RECV_ID_EXCEPTION = 1;
constexpr uint32_t SIMCONNECT_RECV_ID_OPEN = 2;
constexpr uint32_t SIMCONNECT_RECV_ID_QUIT = 3;
// The message the library is asked to post to the window when records wait (WM_USER + 2).
constexpr uint32_t kSimConnectMessage = 1026;

#pragma pack(push, 4)
struct SIMCONNECT_RECV {
  uint32_t dwSize;
  uint32_t dwVersion;
  uint32_t dwID;
};

struct SIMCONNECT_RECV_OPEN : SIMCONNECT_RECV {
  char szApplicationName[256];
  uint32_t dwApplicationVersionMajor;
  uint32_t dwApplicationVersionMinor;
  uint32_t dwApplicationBuildMajor;
  uint32_t dwApplicationBuildMinor;
  uint32_t dwSimConnectVersionMajor;
  uint32_t dwSimConnectVersionMinor;
  uint32_t dwSimConnectBuildMajor;
  uint32_t dwSimConnectBuildMinor;
  uint32_t dwReserved1;
  uint32_t dwReserved2;
};

// Sent when the library or the simulator rejects a request after the call that made it returned;
// dwSendID names the packet of that call (see SimConnect_GetLastSentPacketID).
struct SIMCONNECT_RECV_EXCEPTION : SIMCONNECT_RECV {
  uint32_t dwException;
  uint32_t dwSendID;
  uint32_t dwIndex;
};
#pragma pack(pop)

using SimDispatchProcType = void(TAVREL_SIMAPI*)(SIMCONNECT_RECV* data, uint32_t size, void* context);

using SimConnectOpenFn = SimResult(TAVREL_SIMAPI*)(SimHandleType* handle, const char* name, void* window,
                                                   uint32_t userEventWin32, void* eventHandle,
                                                   uint32_t configIndex);
using SimConnectCallDispatchFn = SimResult(TAVREL_SIMAPI*)(SimHandleType handle, SimDispatchProcType dispatch,
                                                           void* context);
using SimConnectMapClientEventToSimEventFn = SimResult(TAVREL_SIMAPI*)(SimHandleType handle, uint32_t eventId,
                                                                       const char* eventName);
using SimConnectTransmitClientEventFn = SimResult(TAVREL_SIMAPI*)(SimHandleType handle, uint32_t objectId,
                                                                  uint32_t eventId, uint32_t data,
                                                                  uint32_t groupId, uint32_t flags);
using SimConnectCloseFn = SimResult(TAVREL_SIMAPI*)(SimHandleType handle);
using SimConnectGetLastSentPacketIDFn = SimResult(TAVREL_SIMAPI*)(SimHandleType handle, uint32_t* sendId);

// The functions the program calls. The first four are present whenever the library counts as
// available (a library lacking one is treated as missing); the last two are used when present.
struct SimFunctions {
  SimConnectOpenFn Open = nullptr;
  SimConnectCallDispatchFn CallDispatch = nullptr;
  SimConnectMapClientEventToSimEventFn MapClientEventToSimEvent = nullptr;
  SimConnectTransmitClientEventFn TransmitClientEvent = nullptr;
  SimConnectCloseFn Close = nullptr;
  SimConnectGetLastSentPacketIDFn GetLastSentPacketID = nullptr;
};
