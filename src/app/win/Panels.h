#pragma once
// The plain child windows the form is built from: containers that pass their children's
// notifications up to the main window, the splitter between the macro list and the editor,
// and the "Press a key" panel.
#include <windows.h>

inline constexpr char kPanelClass[] = "TavrelPanel";
inline constexpr char kSplitterClass[] = "TavrelSplitter";
inline constexpr char kSplashClass[] = "TavrelSplash";

// Sent by the splitter to the main window while it is dragged; wParam = the wanted left edge
// of the splitter in its parent's client coordinates (signed).
inline constexpr UINT kSplitterDragMessage = WM_APP + 1;

// A child of a container that carries this window property gets the hand cursor.
inline constexpr char kHandCursorProperty[] = "TavrelHandCursor";

// Registers the three classes once per process. False when a class could not be registered.
bool RegisterPanelClasses(HINSTANCE instance);

// A window class of the program's; registered once per process, a second call finds it.
struct WindowClassInfo {
  const char* Name;
  WNDPROC Proc;
  HCURSOR Cursor = nullptr;
  HBRUSH Background = nullptr;
  int ExtraBytes = 0;
  bool ProgramIcon = false;  // the icon of the program's resources
};
bool RegisterClassOnce(HINSTANCE instance, const WindowClassInfo& info);
