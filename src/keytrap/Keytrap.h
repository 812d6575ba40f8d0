#pragma once
// The exports of Keytrap.dll, linked as an ordinary import. All are stdcall with undecorated
// names on both architectures.
//
// SetHook(window, message)   sets the hook; `message` (a private message, WM_USER or above) is
//     sent to `window` for key presses: wParam = virtual key, lParam = the key message's lParam
//     (repeat count, scan code, extended and previous-state bits); answer -1 to swallow the press.
//     Until SetHookKeys narrows it, every key is asked. Fails while another running process
//     holds the hook.
// SetHookKeys(keys, askEveryKey)   the keys to ask about: 8 words, bit (vk % 32) of word vk / 32;
//     every other key passes unasked, unless askEveryKey. Only after SetHook succeeded.
// FreeHook()   removes the hook.
#ifdef _WIN32
#include <windows.h>
extern "C" {
#ifdef KEYTRAP_BUILD
#define KEYTRAP_API __declspec(dllexport)
#else
#define KEYTRAP_API __declspec(dllimport)
#endif
KEYTRAP_API BOOL WINAPI SetHook(HWND window, UINT message);
KEYTRAP_API BOOL WINAPI SetHookKeys(const DWORD* boundKeys, BOOL askEveryKey);
KEYTRAP_API BOOL WINAPI FreeHook();
#undef KEYTRAP_API
}

// The message the program asks the library to send it (1324); the test peers use the same.
inline constexpr UINT kHookMessage = WM_USER + 300;
#endif
