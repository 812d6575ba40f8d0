#pragma once
// The two exports of Keytrap.dll, linked as an ordinary import.
#ifdef _WIN32
#include <windows.h>
extern "C" {
#ifdef KEYTRAP_BUILD
__declspec(dllexport) BOOL WINAPI SetHook(HWND window, UINT message);
__declspec(dllexport) BOOL WINAPI FreeHook();
#else
__declspec(dllimport) BOOL WINAPI SetHook(HWND window, UINT message);
__declspec(dllimport) BOOL WINAPI FreeHook();
#endif
}
#endif
