// The main window: creation, message routing, the start-up and close sequences and the
// debug log. Controls are made and placed in TavrelFormLayout.cpp.
#include "TavrelForm.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "ControlIds.h"
#include "Panels.h"
#include "TavrelFormResources.h"
#include "app/Shell.h"
#include "keytrap/Keytrap.h"
#include "sim/SimEvents.h"

TTavrelForm* TavrelForm = nullptr;

namespace {

constexpr int kClientWidth = 562, kClientHeight = 371, kLeft = 353, kTop = 279;
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The error box that stands in for the platform's standard one.
void ShowError(HWND owner, const char* text) { MessageBoxA(owner, text, kApplicationTitle, MB_OK | MB_ICONERROR); }

// The link is drawn in the hot-light colour; some colour schemes (Wine's default among them)
// make that a pale grey that cannot be read on the button face, so fall back to link blue.
COLORREF LinkColor() {
  auto luma = [](COLORREF c) { return (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100; };
  COLORREF hot = GetSysColor(COLOR_HOTLIGHT);
  int contrast = luma(hot) - luma(GetSysColor(COLOR_BTNFACE));
  return contrast > 80 || contrast < -80 ? hot : RGB(0, 102, 204);
}

constexpr const char* kApplicationClass = "TavrelApplication";

// The task bar shows the application's title while the window's caption stays "Tavrel": the
// button belongs to this window, which owns the main window and has no size of its own. What
// the task bar does to it (activate, minimize, restore, close) reaches the main window: the
// system hides and shows owned windows with their owner, the rest is passed on here.
LRESULT CALLBACK ApplicationWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto main = reinterpret_cast<HWND>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_ACTIVATE:
      // The main window, or the box it shows at the moment.
      if (LOWORD(wParam) != WA_INACTIVE && main && IsWindowVisible(main)) SetActiveWindow(GetLastActivePopup(main));
      return 0;
    case WM_CLOSE:
      if (main) PostMessageA(main, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Minimized from the task bar: the main window decides where it goes.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && main) return SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_QUERYENDSESSION:
      return TRUE;  // the main window answers for the program
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

HWND CreateApplicationWindow(HINSTANCE instance, const RECT& place) {
  if (!RegisterClassOnce(instance, {kApplicationClass, ApplicationWindowProc, nullptr, nullptr, 0, true}))
    return nullptr;
  // Placed under the main window, which always stays above the window that owns it.
  return CreateWindowExA(0, kApplicationClass, kApplicationTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                         place.left, place.top, 0, 0, nullptr, nullptr, instance, nullptr);
}

std::optional<ToolAction> ToolActionOf(int id) {
  switch (id) {
    case IDA_STARTEVENT: return ToolAction::StartEvent;
    case IDA_FILEEXIT: return ToolAction::Exit;
    case IDA_NEWMACRO: return ToolAction::NewMacro;
    case IDA_DELETEMACRO: return ToolAction::DeleteMacro;
    default: return std::nullopt;
  }
}

template <typename Info>
void CopyTip(Info* info, const char* text) {
  if (info->cchTextMax <= 0) return;
  lstrcpynA(info->pszText, text, info->cchTextMax);
}

}  // namespace

TTavrelForm::TTavrelForm(std::vector<std::string> args) : Args_(std::move(args)), Res_(std::make_unique<Resources>()) {}

TTavrelForm::~TTavrelForm() {
  if (Handle_) DestroyWindow(Handle_);
  if (Res_->ApplicationWindow) DestroyWindow(Res_->ApplicationWindow);
}

bool TTavrelForm::Create(HINSTANCE instance, int showCommand) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES |
                                                     ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  if (!RegisterPanelClasses(instance)) return false;
  if (!RegisterClassOnce(instance, {TAVREL_FORM_CLASS, WindowProc, LoadCursor(nullptr, IDC_ARROW),
                                    reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), 0, true}))
    return false;
  // The designed place and size are at 96 DPI; scale them for the screen the window opens on.
  UINT dpi = GetDpiForSystem();
  RECT frame{0, 0, MulDiv(kClientWidth, static_cast<int>(dpi), 96), MulDiv(kClientHeight, static_cast<int>(dpi), 96)};
  AdjustWindowRectExForDpi(&frame, kFormStyle, FALSE, 0, dpi);
  Res_->Dpi = dpi;
  const int left = MulDiv(kLeft, static_cast<int>(dpi), 96), top = MulDiv(kTop, static_cast<int>(dpi), 96);
  RECT placed{left, top, left + frame.right - frame.left, top + frame.bottom - frame.top};
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoA(MonitorFromRect(&placed, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT& work = monitor.rcWork;
    const ScreenRect kept = KeepInWorkArea({placed.left, placed.top, placed.right, placed.bottom},
                                           {work.left, work.top, work.right, work.bottom});
    placed = RECT{kept.Left, kept.Top, kept.Right, kept.Bottom};
  }
  if (!Res_->ApplicationWindow) Res_->ApplicationWindow = CreateApplicationWindow(instance, placed);
  HWND hwnd = CreateWindowExA(0, TAVREL_FORM_CLASS, "Tavrel", kFormStyle, placed.left, placed.top,
                              placed.right - placed.left, placed.bottom - placed.top, Res_->ApplicationWindow, nullptr,
                              instance, this);
  if (!hwnd) return false;
  if (HWND application = Res_->ApplicationWindow)
    SetWindowLongPtrA(application, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
  if (!StartsHidden() || !HideToTray()) {
    if (HWND application = Res_->ApplicationWindow) ShowWindow(application, SW_SHOWNA);
    ShowWindow(hwnd, showCommand);
    UpdateWindow(hwnd);
    // Asked to start minimized where no notification area is: on the task bar, minimized.
    if (StartsHidden()) LeaveTrayMinimized();
  }
  ShowConfigProblem();
  return true;
}

LRESULT CALLBACK TTavrelForm::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* form = static_cast<TTavrelForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->Handle_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TTavrelForm*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!form) return DefWindowProcA(hwnd, msg, wParam, lParam);
  LRESULT result = form->HandleMessage(msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    form->Handle_ = nullptr;
  }
  return result;
}

// Nothing thrown may leave the window procedure: the error is shown and the program goes on.
// A hook notification whose handler failed answers 0, so the key passes.
LRESULT TTavrelForm::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    return Dispatch(msg, wParam, lParam);
  } catch (const std::exception& e) {
    ShowError(Handle_, e.what());
  } catch (...) {
    ShowError(Handle_, "Unexpected error.");
  }
  return 0;
}

void TTavrelForm::RunFirings() {
  // A box shown by a firing runs a message loop in which further triggers are answered and
  // queued; they run here, after it, in their order, so no key is typed into the box.
  if (Firing_) return;
  Firing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{Firing_};
  while (Handle_) {
    std::optional<TMacroFiring> firing = Core_.TakeFiring();
    if (!firing) break;
    HWND typedInto = GetForegroundWindow();
    TypedInto_ = typedInto;
    EventsAtFiringStart_ = Keys_.EventsSent();
    try {
      FireMacro(*firing, Services());
    } catch (const std::exception& e) {
      WaitForTypedKeys();
      ShowError(Handle_, e.what());
    }
    // A box took the focus; the keys of later firings belong where the user was typing, and the
    // switch completes in that window's thread, so wait for it before typing on.
    if (typedInto && typedInto != Handle_ && IsWindow(typedInto) && GetForegroundWindow() != typedInto) {
      SetForegroundWindow(typedInto);
      PumpWhile([typedInto] { return IsWindow(typedInto) && GetForegroundWindow() != typedInto; }, 500);
    }
  }
}

void TTavrelForm::PumpWhile(const std::function<bool()>& condition, unsigned maxMs) {
  const DWORD start = GetTickCount();
  while (Handle_ && condition() && GetTickCount() - start < maxMs) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(1);
  }
}

void TTavrelForm::WaitForTypedKeys() {
  // Injected keys go to the window that has the focus when its program takes them from its
  // queue, and a box takes the focus: a Shift-up it took would leave Shift down in that program.
  // A message sent to the window is handled when its program next looks at its queue, before it
  // takes the next key, so as many answered round trips as keys and the characters they make mean
  // it has taken them all (an idle program answers them at once). Bounded, for one that stalls.
  HWND target = TypedInto_;
  if (!target || !IsWindow(target) || GetWindowThreadProcessId(target, nullptr) == GetCurrentThreadId()) return;
  constexpr DWORD kLongestWaitMs = 1000;
  const unsigned long steps = 2 * (Keys_.EventsSent() - EventsAtFiringStart_) + 1;
  const DWORD start = GetTickCount();
  for (unsigned long i = 0; i < steps && GetTickCount() - start < kLongestWaitMs; ++i) {
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kLongestWaitMs, &ignored)) break;
  }
}

LRESULT TTavrelForm::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      Res_->Dpi = GetDpiForWindow(Handle_);
      CreateControls();
      FormCreate();
      return 0;
    case WM_SIZE:
      if (PageControl1) LayoutForm(*this, *Res_);
      return 0;
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case kSplitterDragMessage:
      Res_->Panel1Width = static_cast<int>(static_cast<LONG_PTR>(wParam));
      LayoutForm(*this, *Res_);
      return 0;
    case kColumnsResizedMessage:
      FitKeyboardColumns(*this, *Res_);
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_NOTIFY:
      if (std::optional<LRESULT> answer = Notify(*reinterpret_cast<NMHDR*>(lParam))) return *answer;
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      if (HBRUSH brush = ControlColors(msg, reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_ACTIVATE:
      Activated(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case WM_INPUT:
      WmInputMessage(wParam, lParam);
      break;  // the system cleans up after the record
    case WM_INPUT_DEVICE_CHANGE:
      WmInputDeviceChangeMessage(wParam, lParam);
      return 0;
    case kHookMessage:
      return WmHookMessage(wParam, lParam);
    case kRunFiringsMessage:
      RunFirings();
      return 0;
    case kSimConnectMessage:
      SimConnectMessage();
      return 0;
    case kSimAttemptMessage:
      SimAttemptMessage();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Minimize()) return 0;
      break;
    case WM_TIMER:
      if (IsSaveTimer(wParam)) {
        SaveTimer();
        return 0;
      }
      if (IsSimRetryTimer(wParam)) {
        SimRetryTimer();
        return 0;
      }
      break;
    case kTrayIconMessage:
      TrayIconMessage(lParam);
      return 0;
    case kShowFromTrayMessage:
      ShowFromTray();
      return 0;
    case WM_CLOSE:
      if (FormCloseQuery()) DestroyWindow(Handle_);
      return 0;
    case WM_QUERYENDSESSION:
      // The session may end or not: save now, and keep the hook in case it does not.
      SaveConfigQuietly();
      return TRUE;
    case WM_DESTROY:
      FormDestroy();
      PostQuitMessage(0);
      return 0;
    default:
      if (msg == TaskbarCreatedMessage()) {
        TaskbarCreated();
        return 0;
      }
      break;
  }
  return DefWindowProcA(Handle_, msg, wParam, lParam);
}

void TTavrelForm::DpiChanged(UINT dpi, const RECT& suggested) {
  FormResources& r = *Res_;
  const int old = static_cast<int>(r.Dpi), now = static_cast<int>(dpi);
  r.Dpi = dpi;
  r.Panel1Width = MulDiv(r.Panel1Width, now, old);
  r.Splash = {MulDiv(r.Splash.Left, now, old), MulDiv(r.Splash.Top, now, old), MulDiv(r.Splash.Width, now, old),
              MulDiv(r.Splash.Height, now, old)};
  const auto name = static_cast<int>(SendMessageA(ListView1, LVM_GETCOLUMNWIDTH, 0, 0));
  SendMessageA(ListView1, LVM_SETCOLUMNWIDTH, 0, MulDiv(name, now, old));
  RenewFonts(*this, r);
  CreateToolBarImages(*this, r);
  SetWindowPos(Handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutForm(*this, r);
  InvalidateRect(Handle_, nullptr, TRUE);
}

void TTavrelForm::Command(int id, int code, HWND control) {
  if (const std::optional<ToolAction> action = ToolActionOf(id)) {
    // An accelerator's command comes with code 1 and no control.
    const bool fromShortcut = code == 1 && control == nullptr;
    if (!ToolActionRuns(*action, ActionEnabled(id), fromShortcut, IsWindowVisible(TabSheet[1]) != FALSE)) return;
    switch (*action) {
      case ToolAction::StartEvent: StartEventExecute(); break;
      case ToolAction::Exit: SendMessageA(Handle_, WM_CLOSE, 0, 0); break;
      case ToolAction::NewMacro: NewMacroActionExecute(); break;
      case ToolAction::DeleteMacro: DeleteMacroActionExecute(); break;
    }
    return;
  }
  switch (id) {
    case IDC_MACROSLB: if (code == LBN_SELCHANGE) MacrosLBClick(); break;
    case IDC_NAMEEDIT: if (code == EN_CHANGE) NameEditChange(); break;
    case IDC_SEQUENCEEDIT: if (code == EN_CHANGE) SequenceEditChange(); break;
    case IDC_SIMCONNECTCB:
      if (code == CBN_SELCHANGE) SimconnectCBChange();
      if (code == CBN_EDITCHANGE) SimconnectCBEditChange();
      break;
    case IDC_SIMEVENTDATAEDIT: if (code == EN_CHANGE) SimEventDataEditChange(); break;
    case IDC_KEYBOARDRB:
    case IDC_SIMCONNECTRB:
      if (code == BN_CLICKED) {
        const ActionRadios now{SendMessageA(KeyboardRB, BM_GETCHECK, 0, 0) == BST_CHECKED,
                               SendMessageA(SimConnectRB, BM_GETCHECK, 0, 0) == BST_CHECKED};
        const ActionRadios chosen = ClickActionRadio(now, id == IDC_SIMCONNECTRB);
        SendMessageA(KeyboardRB, BM_SETCHECK, chosen.Keyboard ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(SimConnectRB, BM_SETCHECK, chosen.Simulator ? BST_CHECKED : BST_UNCHECKED, 0);
        KeyboardRBClick();
      }
      break;
    case IDC_SETBUTTON: if (code == BN_CLICKED) SetButtonClick(); break;
    case IDC_SPLASHPANEL: if (code == STN_CLICKED) SplashPanelClick(); break;
    case IDC_LABEL11: if (code == STN_CLICKED) Label11Click(); break;
    case IDC_STARTWITHWINDOWS: if (code == BN_CLICKED) StartWithWindowsCBClick(); break;
    case IDC_STARTMINIMIZED: if (code == BN_CLICKED) StartMinimizedCBClick(); break;
    default: break;
  }
}

std::optional<LRESULT> TTavrelForm::Notify(NMHDR& hdr) {
  if (hdr.hwndFrom == PageControl1 && hdr.code == static_cast<UINT>(TCN_SELCHANGE)) {
    ShowTabPage(*this, *Res_);
    PageControl1Change();
    return 0;
  }
  if (hdr.hwndFrom == ListView1 && hdr.code == static_cast<UINT>(LVN_ENDLABELEDITA)) {
    const auto& info = reinterpret_cast<NMLVDISPINFOA&>(hdr);
    if (!info.item.pszText) return FALSE;  // cancelled
    std::string text = info.item.pszText;
    ListView1Edited(info.item.iItem, text);
    // The handler may have refused the name: show whatever it left.
    LVITEMA item{};
    item.iSubItem = 0;
    item.pszText = text.data();
    SendMessageA(ListView1, LVM_SETITEMTEXTA, static_cast<WPARAM>(info.item.iItem), reinterpret_cast<LPARAM>(&item));
    return FALSE;
  }
  if (hdr.hwndFrom == ListView1 && hdr.code == static_cast<UINT>(NM_CUSTOMDRAW))
    return KeyboardListCustomDraw(reinterpret_cast<LPARAM>(&hdr));
  if (GetParent(hdr.hwndFrom) == ListView1) {
    const auto& header = reinterpret_cast<NMHEADERA&>(hdr);
    switch (hdr.code) {
      case HDN_ITEMCHANGINGA:
      case HDN_ITEMCHANGINGW:
      case HDN_TRACKA:
      case HDN_TRACKW:
        // TRUE refuses a width of the Name column outside its limits.
        return header.iItem == 0 && header.pitem && (header.pitem->mask & HDI_WIDTH) &&
               !NameColumnWidthAllowed(header.pitem->cxy, static_cast<int>(Res_->Dpi));
      case HDN_ITEMCHANGEDA:
      case HDN_ITEMCHANGEDW:
      case HDN_ENDTRACKA:
      case HDN_ENDTRACKW:
        if (header.iItem == 0) PostMessageA(Handle_, kColumnsResizedMessage, 0, 0);
        return 0;
      default:
        break;
    }
  }
  if (hdr.code == static_cast<UINT>(TBN_GETINFOTIPA)) {
    auto& tip = reinterpret_cast<NMTBGETINFOTIPA&>(hdr);
    if (tip.iItem == IDA_FILEEXIT) CopyTip(&tip, "Exit");
    return 0;
  }
  if (hdr.code == static_cast<UINT>(TTN_GETDISPINFOA) && hdr.idFrom == IDA_FILEEXIT) {
    auto& info = reinterpret_cast<NMTTDISPINFOA&>(hdr);
    info.lpszText = const_cast<char*>("Exit");
    return 0;
  }
  return std::nullopt;
}

HBRUSH TTavrelForm::ControlColors(UINT msg, HWND control, HDC dc) {
  // Disabled and read-only edits ask with WM_CTLCOLORSTATIC: the name field then keeps the
  // system's disabled look.
  if (msg == WM_CTLCOLOREDIT && control == NameEdit) {
    SetTextColor(dc, NameEditColor);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  if (msg != WM_CTLCOLORSTATIC) return nullptr;
  if (control == Label11) {
    SetTextColor(dc, LinkColor());
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  if (control == Memo) {  // read-only, yet a text to read: keep the window colour
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
  }
  return nullptr;
}

void TTavrelForm::Activated(bool active) {
  HWND& last = Res_->LastFocus;
  if (!active) {
    HWND focus = GetFocus();
    if (focus && IsChild(Handle_, focus)) last = focus;
    return;
  }
  const bool lastUsable = last && IsWindow(last) && IsWindowEnabled(last) && IsWindowVisible(last);
  SetFocus(lastUsable ? last : (IsWindowVisible(MacrosLB) ? MacrosLB : PageControl1));
}

bool TTavrelForm::Minimize() {
  // To the notification area; without one, through the window that holds the task bar button,
  // which hides this one with it.
  HWND application = Res_->ApplicationWindow;
  if (!application) return false;
  if (!HideToTray()) ShowWindow(application, SW_MINIMIZE);
  return true;
}

void TTavrelForm::FormCreate() {
  SetWindowTextA(VersionLabel, TAVREL_DISPLAY_VERSION);

  if (DebugRequested(Args_)) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("Debug log");
    SendMessageA(PageControl1, TCM_INSERTITEMA, 2, reinterpret_cast<LPARAM>(&item));
    Res_->TabPages = {0, 1, 2, 3};
    DebugTabVisible_ = true;
    LayoutForm(*this, *Res_);  // the tab row may have changed height
  }

  Core_.HookSet = false;

  std::vector<std::string> names;
  AddSimEventNames(names);
  std::size_t bytes = 1;
  for (const auto& n : names) bytes += n.size() + 1;
  SendMessageA(SimconnectCB, WM_SETREDRAW, FALSE, 0);
  SendMessageA(SimconnectCB, CB_INITSTORAGE, names.size() + 1, static_cast<LPARAM>(bytes));
  SendMessageA(SimconnectCB, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
  for (const auto& n : names) SendMessageA(SimconnectCB, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendMessageA(SimconnectCB, WM_SETREDRAW, TRUE, 0);
  // The list sorted the names; the editor searches them in the order shown.
  auto count = static_cast<int>(SendMessageA(SimconnectCB, CB_GETCOUNT, 0, 0));
  Res_->EventItems.clear();
  Res_->EventItems.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    auto length = SendMessageA(SimconnectCB, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendMessageA(SimconnectCB, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::char_traits<char>::length(text.c_str()));
    Res_->EventItems.push_back(std::move(text));
  }

  EnumerateKeyboards();
  RegisterRawInput();
  LayoutSplash();
  InstallHook();
  LoadConfig();
  ShowSelectedMacro();
  ApplyStartOptions();
  Core_.SimHandle = nullptr;
  SimStartupCheck();
}

bool TTavrelForm::FormCloseQuery() {
  StopBackgroundSaves();
  // Saved while the hook is still set: macros keep working while a failed save's box is open.
  SaveConfigAtClose();
  if (Core_.HookSet) {
    Hook_.Stop();
    Core_.HookSet = false;
  }
  return true;
}

void TTavrelForm::FormDestroy() {
  RemoveTrayIcon();
  SimShutdown();
  Core_.Clear();
}

void TTavrelForm::LogDebug(const std::string& text) {
  if (!DebugTabVisible_) return;
  auto& lines = Res_->LogLines;
  std::size_t drop = LogLinesToDrop(lines.size());
  if (drop > 0) {
    // Each kept line is followed by its "\r\n"; drop the first lines with their breaks.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < drop; ++i) chars += lines[i] + 2;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
    SendMessageA(Memo, EM_SETSEL, 0, static_cast<LPARAM>(chars));
    SendMessageA(Memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  }
  std::string added = lines.empty() ? text : "\r\n" + text;
  auto end = GetWindowTextLengthA(Memo);
  SendMessageA(Memo, EM_SETSEL, static_cast<WPARAM>(end), end);
  SendMessageA(Memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  lines.push_back(text.size());
}

void TTavrelForm::LayoutSplash() {
  RECT outer;
  GetWindowRect(Handle_, &outer);
  Res_->Splash = SplashGeometry(outer.right - outer.left, outer.bottom - outer.top);
  const auto& s = Res_->Splash;
  SetWindowPos(SplashPanel, HWND_TOP, s.Left, s.Top, s.Width, s.Height, SWP_NOACTIVATE);
}

void TTavrelForm::Label11Click() {
  // The shell library pulls in a dozen more at load time; only this click needs it, so it is
  // loaded here rather than imported, which keeps the start-up short.
  using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
  static const auto shellExecute = reinterpret_cast<ShellExecuteFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                                             "ShellExecuteA")));
  if (shellExecute) shellExecute(Handle_, "open", WindowText(Label11).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TTavrelForm::SetStatusText(int panel, const std::string& text) {
  SendMessageA(StatusBar, SB_SETTEXTA, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.c_str()));
  FitStatusPanels(*this, *Res_);
}

std::string TTavrelForm::StatusText(int panel) const {
  auto length = LOWORD(SendMessageA(StatusBar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(panel), 0));
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessageA(StatusBar, SB_GETTEXTA, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

namespace {
HWND ToolBarOf(const TTavrelForm& form, int actionId) {
  return actionId == IDA_NEWMACRO || actionId == IDA_DELETEMACRO ? form.ActionToolBar1 : form.ActionToolBar;
}
}  // namespace

void TTavrelForm::SetActionEnabled(int actionId, bool enabled) {
  SendMessageA(ToolBarOf(*this, actionId), TB_ENABLEBUTTON, static_cast<WPARAM>(actionId), MAKELPARAM(enabled, 0));
}

bool TTavrelForm::ActionEnabled(int actionId) const {
  return SendMessageA(ToolBarOf(*this, actionId), TB_ISBUTTONENABLED, static_cast<WPARAM>(actionId), 0) != 0;
}
