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
#include "input/Keytrap.h"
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
    case WM_QUERYENDSESSION:
      return TRUE;  // the main window answers for the program
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Registers a window class with the program's icon, once per process.
bool RegisterClassOnce(HINSTANCE instance, const char* name, WNDPROC proc, HCURSOR cursor, HBRUSH background) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(instance, name, &existing)) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExA(&wc) != 0;
}

HWND CreateApplicationWindow(HINSTANCE instance, const RECT& place) {
  if (!RegisterClassOnce(instance, kApplicationClass, ApplicationWindowProc, nullptr, nullptr)) return nullptr;
  // Placed under the main window, which always stays above the window that owns it.
  return CreateWindowExA(0, kApplicationClass, kApplicationTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                         place.left, place.top, 0, 0, nullptr, nullptr, instance, nullptr);
}

bool IsToolBarCommand(int id) { return id >= IDA_STARTEVENT && id <= IDA_DELETEMACRO; }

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
  if (!RegisterClassOnce(instance, TAVREL_FORM_CLASS, WindowProc, LoadCursor(nullptr, IDC_ARROW),
                         reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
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
  if (HWND application = Res_->ApplicationWindow) {
    SetWindowLongPtrA(application, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hwnd));
    ShowWindow(application, SW_SHOWNA);
  }
  ShowWindow(hwnd, showCommand);
  UpdateWindow(hwnd);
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
  FormResources& r = *Res_;
  switch (msg) {
    case WM_CREATE:
      Res_->Dpi = GetDpiForWindow(Handle_);
      CreateControls();
      FormCreate();
      return 0;

    case WM_SIZE:
      if (PageControl1) LayoutForm(*this, r);
      return 0;

    case WM_DPICHANGED: {
      UINT old = r.Dpi;
      r.Dpi = HIWORD(wParam);
      r.Panel1Width = MulDiv(r.Panel1Width, static_cast<int>(r.Dpi), static_cast<int>(old));
      r.Splash = {MulDiv(r.Splash.Left, static_cast<int>(r.Dpi), static_cast<int>(old)),
                  MulDiv(r.Splash.Top, static_cast<int>(r.Dpi), static_cast<int>(old)),
                  MulDiv(r.Splash.Width, static_cast<int>(r.Dpi), static_cast<int>(old)),
                  MulDiv(r.Splash.Height, static_cast<int>(r.Dpi), static_cast<int>(old))};
      auto name = static_cast<int>(SendMessageA(ListView1, LVM_GETCOLUMNWIDTH, 0, 0));
      SendMessageA(ListView1, LVM_SETCOLUMNWIDTH, 0, MulDiv(name, static_cast<int>(r.Dpi), static_cast<int>(old)));
      CreateFonts(r);
      ApplyFonts(*this, r);
      CreateToolBarImages(*this, r);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(Handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      LayoutForm(*this, r);
      InvalidateRect(Handle_, nullptr, TRUE);
      return 0;
    }

    case WM_SPLITTERDRAG:
      r.Panel1Width = static_cast<int>(static_cast<LONG_PTR>(wParam));
      LayoutForm(*this, r);
      return 0;

    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (IsToolBarCommand(id)) {
        // Accelerators (code 1) reach the Macros tab's actions only while that tab is shown.
        const bool fromAccelerator = code == 1 && lParam == 0;
        if (!ActionEnabled(id)) return 0;
        if (fromAccelerator && (id == IDA_NEWMACRO || id == IDA_DELETEMACRO) && !IsWindowVisible(TabSheet[1]))
          return 0;
        switch (id) {
          case IDA_STARTEVENT: StartEventExecute(); break;
          case IDA_FILEEXIT: SendMessageA(Handle_, WM_CLOSE, 0, 0); break;
          case IDA_NEWMACRO: NewMacroActionExecute(); break;
          case IDA_DELETEMACRO: DeleteMacroActionExecute(); break;
          default: break;
        }
        return 0;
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
            // The automatic radio logic skips a disabled partner, yet choosing one must clear
            // the other even then (the simulator radio is disabled without the library).
            HWND clicked = id == IDC_KEYBOARDRB ? KeyboardRB : SimConnectRB;
            HWND other = id == IDC_KEYBOARDRB ? SimConnectRB : KeyboardRB;
            if (SendMessageA(clicked, BM_GETCHECK, 0, 0) == BST_CHECKED)
              SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
            KeyboardRBClick();
          }
          break;
        case IDC_SETBUTTON: if (code == BN_CLICKED) SetButtonClick(); break;
        case IDC_SPLASHPANEL: if (code == STN_CLICKED) SplashPanelClick(); break;
        case IDC_LABEL11: if (code == STN_CLICKED) Label11Click(); break;
        default: break;
      }
      return 0;
    }

    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr->hwndFrom == PageControl1 && hdr->code == static_cast<UINT>(TCN_SELCHANGE)) {
        ShowTabPage(*this, r);
        PageControl1Change();
        return 0;
      }
      if (hdr->hwndFrom == ListView1 && hdr->code == static_cast<UINT>(LVN_ENDLABELEDITA)) {
        auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
        if (!info->item.pszText) return FALSE;  // cancelled
        std::string text = info->item.pszText;
        ListView1Edited(info->item.iItem, text);
        // The handler may have refused the name: show whatever it left.
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text.data();
        SendMessageA(ListView1, LVM_SETITEMTEXTA, static_cast<WPARAM>(info->item.iItem), reinterpret_cast<LPARAM>(&item));
        return FALSE;
      }
      if (hdr->hwndFrom == ListView1 && hdr->code == static_cast<UINT>(NM_CUSTOMDRAW))
        return KeyboardListCustomDraw(lParam);
      if (GetParent(hdr->hwndFrom) == ListView1) {
        // Header of the keyboard list: keep "Name" between 50 and 400 and "System ID" filling.
        switch (hdr->code) {
          case HDN_ITEMCHANGINGA:
          case HDN_ITEMCHANGINGW:
          case HDN_TRACKA:
          case HDN_TRACKW: {
            auto* h = reinterpret_cast<NMHEADERA*>(lParam);
            if (h->iItem == 0 && h->pitem && (h->pitem->mask & HDI_WIDTH))
              return h->pitem->cxy < r.Scale(50) || h->pitem->cxy > r.Scale(400);
            return FALSE;
          }
          case HDN_ITEMCHANGEDA:
          case HDN_ITEMCHANGEDW:
          case HDN_ENDTRACKA:
          case HDN_ENDTRACKW: {
            auto* h = reinterpret_cast<NMHEADERA*>(lParam);
            if (h->iItem == 0) PostMessageA(Handle_, WM_APP + 2, 0, 0);
            return 0;
          }
          default:
            break;
        }
      }
      if (hdr->code == static_cast<UINT>(TBN_GETINFOTIPA)) {
        auto* tip = reinterpret_cast<NMTBGETINFOTIPA*>(lParam);
        if (tip->iItem == IDA_FILEEXIT) CopyTip(tip, "Exit");
        return 0;
      }
      if (hdr->code == static_cast<UINT>(TTN_GETDISPINFOA) && hdr->idFrom == IDA_FILEEXIT) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        info->lpszText = const_cast<char*>("Exit");
        return 0;
      }
      return DefWindowProcA(Handle_, msg, wParam, lParam);
    }

    case WM_APP + 2:  // a column of the keyboard list was resized
      FitKeyboardColumns(*this, r);
      return 0;

    case WM_CTLCOLOREDIT:
      if (reinterpret_cast<HWND>(lParam) == NameEdit) {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, NameEditColor);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      return DefWindowProcA(Handle_, msg, wParam, lParam);

    case WM_CTLCOLORSTATIC: {
      auto control = reinterpret_cast<HWND>(lParam);
      auto dc = reinterpret_cast<HDC>(wParam);
      if (control == Label11) {
        SetTextColor(dc, LinkColor());
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      if (control == Memo) {  // read-only, yet a text to read: keep the window colour
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      return DefWindowProcA(Handle_, msg, wParam, lParam);
    }

    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle_, focus)) Res_->LastFocus = focus;
      } else {
        HWND target = Res_->LastFocus && IsWindow(Res_->LastFocus) && IsWindowEnabled(Res_->LastFocus) &&
                              IsWindowVisible(Res_->LastFocus)
                          ? Res_->LastFocus
                          : (IsWindowVisible(MacrosLB) ? MacrosLB : PageControl1);
        SetFocus(target);
      }
      return 0;

    case WM_INPUT:
      WmInputMessage(wParam, lParam);
      return DefWindowProcA(Handle_, msg, wParam, lParam);

    case WM_INPUT_DEVICE_CHANGE:
      WmInputDeviceChangeMessage(wParam, lParam);
      return 0;

    case WM_HOOKKEY:
      return WmHookMessage(wParam, lParam);

    case WM_RUNFIRINGS:
      RunFirings();
      return 0;

    case WM_SIMCONNECT:
      SimConnectMessage();
      return 0;

    case WM_SYSCOMMAND:
      // Minimized through the window that holds the task bar button, which hides this one with it.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && r.ApplicationWindow) {
        ShowWindow(r.ApplicationWindow, SW_MINIMIZE);
        return 0;
      }
      return DefWindowProcA(Handle_, msg, wParam, lParam);

    case WM_SIMATTEMPT:
      SimAttemptMessage();
      return 0;

    case WM_TIMER:
      if (!IsSimRetryTimer(wParam)) return DefWindowProcA(Handle_, msg, wParam, lParam);
      SimRetryTimer();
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
      return DefWindowProcA(Handle_, msg, wParam, lParam);
  }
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
  Core_.SimHandle = nullptr;
  SimStartupCheck();
}

bool TTavrelForm::FormCloseQuery() {
  // Saved while the hook is still set: macros keep working while a failed save's box is open.
  SaveConfigAtClose();
  if (Core_.HookSet) {
    Hook_.Stop();
    Core_.HookSet = false;
  }
  return true;
}

void TTavrelForm::FormDestroy() {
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
