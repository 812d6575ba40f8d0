#pragma once
// Resource numbers of the side-by-side manifests in SimConnectAssembly.rc (above the numbers the
// loader reads by itself), newest version first.
#define IDR_SIMCONNECT_62615 201
#define IDR_SIMCONNECT_61259 202
#define IDR_SIMCONNECT_61242 203
#define IDR_SIMCONNECT_60905 204
