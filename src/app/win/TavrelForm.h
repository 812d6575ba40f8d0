#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Keyboard.h"
#include "model/KeyboardMacro.h"
#include "sim/SimTypes.h"

constexpr UINT WM_HOOKKEY = WM_USER + 300;     // 1324, the message Keytrap.dll sends per key
constexpr UINT WM_SIMCONNECT = WM_USER + 2;    // 1026, posted by the simulator client library

// The one main window. It owns the keyboards and macros and turns window messages into calls
// of the portable core. Handlers keep the names users of the program's documentation know.
//
// The implementation is split by concern:
//   TavrelForm.cpp        window, controls, layout, start-up and close sequences, debug log
//   TavrelFormInput.cpp   keyboard list, raw input, hook arbitration
//   TavrelFormConfig.cpp  macro linking, configuration load and save
//   TavrelFormEditor.cpp  the Macros tab editor
//   TavrelFormSim.cpp     simulator library check and session
class TTavrelForm {
 public:
  explicit TTavrelForm(std::vector<std::string> args);
  ~TTavrelForm();
  TTavrelForm(const TTavrelForm&) = delete;
  TTavrelForm& operator=(const TTavrelForm&) = delete;

  // Creates the window (runs FormCreate) and shows it. False when the window could not be made.
  bool Create(HINSTANCE instance, int showCommand);
  HWND Handle() const { return Handle_; }

  // --- state fields ---
  bool HookSet = false;
  uint32_t LastDevice = 0;
  bool Scanning = false;
  SimHandleType SimHandle = nullptr;
  bool SimAvailable = false;
  bool SimConnected = false;

  // Owned collections, mirrored row for row into ListView1 and entry for entry into MacrosLB.
  std::vector<std::unique_ptr<THIDKeyboard>> Keyboards;
  std::vector<std::unique_ptr<TKeyboardMacro>> Macros;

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
  void InstallHook();
  void WmInputMessage(WPARAM wParam, LPARAM lParam);
  LRESULT WmHookMessage(WPARAM wParam, LPARAM lParam);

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
  void KeyboardRBClick();
  void SetButtonClick();

  // --- simulator ---
  void SimStartupCheck();
  void StartEventExecute();
  void SimConnectMessage();
  void SimDispatch(SIMCONNECT_RECV* data, uint32_t size, void* context);
  void RegisterSimEvents();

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
       SimconnectCB = nullptr;
  HWND Label11 = nullptr, VersionLabel = nullptr;
  // Red when the selected macro is not tied to an attached keyboard.
  COLORREF NameEditColor = 0;
  // Set while the editor fills its controls, so the change handlers it sets off write nothing new.
  bool FillingEditor = false;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateControls();

  std::vector<std::string> Args_;
  HWND Handle_ = nullptr;
  bool DebugTabVisible_ = false;
  struct Resources;
  std::unique_ptr<Resources> Res_;  // fonts, image lists, brushes: released with the window
};

// The program's single main window, reached by the simulator dispatch callback.
extern TTavrelForm* TavrelForm;

// The text (0, 1 or 2 characters) the key types under the current keyboard state.
std::string VirtualKeyToText(uint16_t virtualKey);
