#pragma once
// What the form keeps besides its public fields: fonts, pictures, the tab-to-page mapping,
// the event list as shown, the debug log's line lengths and the layout state. Shared by the
// form's source files only.
#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "GdiHandle.h"
#include "TavrelForm.h"
#include "ToolImages.h"
#include "app/SaveSchedule.h"
#include "app/Shell.h"
#include "model/Config.h"

// The application's title: the task bar's text and the title of the program's error boxes.
inline constexpr const char* kApplicationTitle = "Tavrel for FS";

// A control whose place inside its container is fixed (in pixels at 96 DPI).
struct FixedPlacement {
  HWND Window;
  int X, Y, Width, Height;
};

// The form's own state, reached through TTavrelForm::Resources (which only names this type).
struct FormResources {
  UINT Dpi = 96;
  GdiObject<HFONT> Font, BoldFont, TitleFont;
  ImageListHandle Images, DisabledImages;

  // Containers and labels that have no public field.
  HWND GroupBox1Panel = nullptr, GroupBox2Panel = nullptr, ActionGBPanel = nullptr;
  HWND AboutTitle = nullptr, AboutDescription = nullptr, HomepageCaption = nullptr, VersionCaption = nullptr;
  HWND SetButtonTip = nullptr;
  HWND LastFocus = nullptr;  // the control to give the focus back to when the window is activated
  HWND ApplicationWindow = nullptr;  // holds the task bar button and owns the main window
  std::vector<FixedPlacement> Fixed;

  // TabSheet index of every tab shown, in tab order (the Debug log tab may be absent).
  std::vector<int> TabPages;
  // Entries of SimconnectCB in the order the list shows them.
  std::vector<std::string> EventItems;
  // Length of every line of the debug log; the memo wraps long lines, so its own line count
  // is not the log's.
  std::deque<std::size_t> LogLines;

  // Where the configuration lives and what the save must keep or leave alone.
  ConfigFileState Config;

  // The notification-area icon: shown while the window is hidden to it.
  bool TrayIconShown = false;
  bool InTray = false;
  HICON TrayIcon = nullptr;
  // The saves while the program runs; none once the close has begun.
  SaveSchedule Saves;
  bool Closing = false;

  int Panel1Width = 0;  // pixels at the current DPI, changed by the splitter
  SplashRect Splash{};  // pixels at the current DPI, from LayoutSplash

  int Scale(int pixelsAt96) const { return MulDiv(pixelsAt96, static_cast<int>(Dpi), 96); }
};

struct TTavrelForm::Resources : FormResources {};

// Control creation and placement (TavrelFormLayout.cpp).
// Makes the fonts for the current DPI and gives them to the controls. The fonts the controls had
// are freed only after, when no control uses them any more.
void RenewFonts(TTavrelForm& form, FormResources& res);
void CreateToolBarImages(TTavrelForm& form, FormResources& res);
void LayoutForm(TTavrelForm& form, FormResources& res);
void ShowTabPage(TTavrelForm& form, FormResources& res);
// Each status bar panel as wide as designed, or as its widest text where that is wider.
void FitStatusPanels(TTavrelForm& form, FormResources& res);
// Keeps the Name column of the keyboard list within its limits and the System ID column
// filling the rest.
void FitKeyboardColumns(TTavrelForm& form, FormResources& res);

// Text of a window as std::string.
std::string WindowText(HWND window);
