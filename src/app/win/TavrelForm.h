#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MacroFiring.h"
#include "app/TavrelCore.h"
#include "input/KeyRouter.h"
#include "input/win/RawInputQueue.h"
#include "input/win/Win32RawDevices.h"
#include "sendkeys/win/Win32KeyboardApi.h"
#include "HookThread.h"
#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"
#include "simapi/SimTypes.h"

// The window's own messages. WM_APP + 1 is the splitter's (Panels.h); the hook library's and the
// simulator library's are defined with their interfaces.
constexpr UINT kColumnsResizedMessage = WM_APP + 2;  // posted when a keyboard list column was resized
constexpr UINT kRunFiringsMessage = WM_APP + 3;      // posted after a trigger was swallowed
constexpr UINT kSimAttemptMessage = WM_APP + 5;      // posted when an attempt to connect has returned
constexpr UINT kTrayIconMessage = WM_APP + 20;       // the notification-area icon was clicked
constexpr UINT kShowFromTrayMessage = WM_APP + 21;   // a second start asks the running window to show

class TTavrelForm;

// The form's side of the routing: the controls the router writes to and the debug log.
class FormRouterView final : public RouterView {
 public:
  explicit FormRouterView(TTavrelForm& form) : Form_(form) {}
  TKeyboardMacro* SelectedMacro() override;
  void ShowTestKey(const THIDKeyboard* keyboard, uint16_t virtualKey) override;
  void LearnModeEnded(bool captured) override;
  void HookKeysChanged() override;
  void KeyboardsChanged() override;
  bool LoggingOn() const override;
  void Log(const std::string& line) override;

 private:
  TTavrelForm& Form_;
};

// The one main window. It owns the keyboards and macros and turns window messages into calls
// of the portable core. Handlers keep the names users of the program's documentation know.
//
// The implementation is split by concern:
//   TavrelForm.cpp        window, controls, layout, start-up and close sequences, debug log
//   TavrelFormInput.cpp   keyboard list, raw input, hook arbitration
//   TavrelFormConfig.cpp  macro linking, configuration load and save
//   TavrelFormEditor.cpp  the Macros tab editor
//   TavrelFormSim.cpp     simulator library check and session
//   TavrelFormTray.cpp    the notification-area icon and the start options (sign-in, minimized)
//   TavrelFormAutosave.cpp  the configuration saved shortly after each change
class TTavrelForm {
 public:
  explicit TTavrelForm(std::vector<std::string> args);
  ~TTavrelForm();
  TTavrelForm(const TTavrelForm&) = delete;
  TTavrelForm& operator=(const TTavrelForm&) = delete;

  // Creates the window (runs FormCreate) and shows it. False when the window could not be made.
  bool Create(HINSTANCE instance, int showCommand);
  HWND Handle() const { return Handle_; }

  // The program's state: keyboards (row for row in ListView1), macros (entry for entry in
  // MacrosLB), routing, learn mode and the simulator session's fields.
  TavrelCore& Core() { return Core_; }
  const TavrelCore& Core() const { return Core_; }

  // --- application shell ---
  void FormCreate();
  bool FormCloseQuery();
  void FormDestroy();
  void LogDebug(const std::string& text);
  bool LoggingOn() const { return DebugTabVisible_; }
  void LayoutSplash();
  void Label11Click();
  void SetStatusText(int panel, const std::string& text);
  std::string StatusText(int panel) const;
  void SetActionEnabled(int actionId, bool enabled);
  bool ActionEnabled(int actionId) const;

  // --- keyboards, raw input, hook ---
  void EnumerateKeyboards();
  // Called when an in-place rename ends; may replace `text` (refused renames keep the old name).
  void ListView1Edited(int item, std::string& text);
  void RegisterRawInput();
  // WM_INPUT_DEVICE_CHANGE: a device arrived or was removed.
  void WmInputDeviceChangeMessage(WPARAM wParam, LPARAM lParam);
  // Makes ListView1 show the keyboard list: new rows added, names and system identifiers updated.
  void SyncKeyboardRows();
  // NM_CUSTOMDRAW of ListView1: absent keyboards are greyed.
  LRESULT KeyboardListCustomDraw(LPARAM lParam);
  void InstallHook();
  void WmInputMessage(WPARAM wParam, LPARAM lParam);
  LRESULT WmHookMessage(WPARAM wParam, LPARAM lParam);
  // Runs the firings queued by swallowed triggers, one at a time in their order.
  void RunFirings();
  // Before a box takes the focus: lets the program the keys were typed into take them all.
  void WaitForTypedKeys();
  // Dispatches messages while `condition` holds, for at most `maxMs`.
  void PumpWhile(const std::function<bool()>& condition, unsigned maxMs);
  // Tells the hook library which keys to ask about: the bound ones, or every key while a key is
  // being learnt or the Debug log tab shows them all.
  void UpdateHookKeys();

  // --- macros and configuration ---
  void RelinkMacros(THIDKeyboard* keyboard);
  void LoadConfig();
  // Tells the user, once the window is shown, that the file was not read and will be kept.
  void ShowConfigProblem();
  void SaveConfig();
  // The close's save: when it fails the user may try again or close without saving.
  void SaveConfigAtClose();
  // The session's end: one attempt, nothing shown, nothing blocked.
  void SaveConfigQuietly();
  std::string ConfigPath() const;
  // Appends a macro to the list and the list box (entry text = its Name).
  void AppendMacro(std::unique_ptr<TKeyboardMacro> macro);
  MacroServices Services();

  // --- macro editor ---
  int SelectedIndex() const;
  TKeyboardMacro* SelectedMacro() const;
  void ShowSelectedMacro();
  void MacrosLBClick();
  void PageControl1Change();
  void NewMacroActionExecute();
  void DeleteMacroActionExecute();
  void NameEditChange();
  void SequenceEditChange();
  void SimconnectCBChange();
  // A name typed into the event field, kept as it is typed.
  void SimconnectCBEditChange();
  void SimEventDataEditChange();
  void KeyboardRBClick();
  void SetButtonClick();
  void SplashPanelClick();

  // --- simulator ---
  void SimStartupCheck();
  // The "SimConnect" button: an attempt to connect at once, off the window's thread.
  void StartEventExecute();
  void SimConnectMessage();
  void RegisterSimEvents();
  // An attempt to connect has returned: the session takes its result.
  void SimAttemptMessage();
  // The quiet retry's tick; the session decides whether an attempt is due.
  void SimRetryTimer();
  static bool IsSimRetryTimer(UINT_PTR id);
  // Closes the session before the window goes, so the library is never released under it.
  void SimShutdown();

  // --- notification area and start options ---
  // Minimizing: the window and its task bar button give way to an icon with the tip "Tavrel".
  // False when there is no notification area to show the icon in: the window then stays.
  bool HideToTray();
  // A click on the icon, its "Show", or a second start: the window and its button come back.
  void ShowFromTray();
  // The icon is there only while the window is hidden to it.
  bool AddTrayIcon();
  void RemoveTrayIcon();
  // The icon could not be shown again: the window waits minimized on the task bar instead.
  void LeaveTrayMinimized();
  // A command of the icon's menu ("Show", "Exit").
  void TrayCommand(int command);
  bool TrayIconShown() const;
  bool InTray() const;
  // The icon's messages (the mouse on it) and Explorer's restart, which forgets every icon.
  void TrayIconMessage(LPARAM lParam);
  void TaskbarCreated();
  static UINT TaskbarCreatedMessage();
  // The About tab's check boxes.
  void StartWithWindowsCBClick();
  void StartMinimizedCBClick();
  // After the load: the check boxes show the options, and the Run key's command is brought up to
  // date when the program has moved since it was written.
  void ApplyStartOptions();
  // Whether the window opens in the notification area ("-minimized" or the option).
  bool StartsHidden() const;

  // --- saving while running ---
  // Something the configuration file holds has changed: it is saved shortly, once per burst.
  void ConfigChanged();
  void SaveTimer();
  static bool IsSaveTimer(UINT_PTR id);
  // The close's save covers what a background one was waiting for, and its box must not meet a
  // background attempt.
  void StopBackgroundSaves();

  // --- controls (created by TavrelForm.cpp) ---
  HWND ActionToolBar = nullptr;
  HWND PageControl1 = nullptr;
  HWND StatusBar = nullptr;
  HWND SplashPanel = nullptr;
  HWND TabSheet[4] = {};  // Keyboards, Macros, Debug log, About
  HWND ListView1 = nullptr;
  HWND Memo = nullptr;
  HWND Panel1 = nullptr, ActionToolBar1 = nullptr, MacrosLB = nullptr, Splitter1 = nullptr, Panel2 = nullptr;
  HWND GroupBox1 = nullptr, TestKeyboardName = nullptr, TestScanCode = nullptr;
  HWND GroupBox2 = nullptr, NameEdit = nullptr, SetButton = nullptr, EditKeyboardName = nullptr,
       EditScanCode = nullptr;
  HWND ActionGB = nullptr, KeyboardRB = nullptr, SequenceEdit = nullptr, SimConnectRB = nullptr,
       SimconnectCB = nullptr, SimEventDataEdit = nullptr;
  HWND Label11 = nullptr, VersionLabel = nullptr;
  HWND StartWithWindowsCB = nullptr, StartMinimizedCB = nullptr;
  // Red when the selected macro is not tied to an attached keyboard.
  COLORREF NameEditColor = 0;
  // Set while the editor fills its controls, so the change handlers it sets off write nothing new.
  bool FillingEditor = false;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // Routes each message to its handler below (or to the handlers named in the sections above).
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void DpiChanged(UINT dpi, const RECT& suggested);
  void Command(int id, int code, HWND control);
  // The answer to a notification, or none for the default handling.
  std::optional<LRESULT> Notify(NMHDR& hdr);
  // The colours of the controls that do not keep the system's; null for the others.
  HBRUSH ControlColors(UINT msg, HWND control, HDC dc);
  void Activated(bool active);
  // False when the system's own minimizing is to run.
  bool Minimize();

  std::vector<std::string> Args_;
  HWND Handle_ = nullptr;
  FormRouterView RouterView_{*this};
  Win32RawInputQueue RawQueue_;
  Win32RawDevices Devices_;
  TavrelCore Core_{RawQueue_, RouterView_};
  bool Firing_ = false;  // RunFirings is running (a box it shows runs a nested message loop)
  Win32KeyboardApi Keys_;
  HWND TypedInto_ = nullptr;             // the window the running firing types into
  unsigned long EventsAtFiringStart_ = 0;
  bool DebugTabVisible_ = false;
  struct Resources;
  std::unique_ptr<Resources> Res_;  // fonts, image lists, brushes: released with the window
  HookThread Hook_;
  void StartSimAttempt(bool userAsked);
  struct SimLink;
  std::shared_ptr<SimLink> SimLink_;  // the session's sink and the attempt to connect running
};

// The program's single main window.
extern TTavrelForm* TavrelForm;

// The text (0, 1 or 2 characters) the key types under the current keyboard state.
std::string VirtualKeyToText(uint16_t virtualKey);
