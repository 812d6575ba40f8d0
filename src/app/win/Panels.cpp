/*
 * Registers the three child-window classes and runs their procedures. Container panels pass their
 * children's commands, notifications and colour requests to the top-level window, and give the
 * hand cursor to children marked with the property. The splitter captures the mouse and reports
 * the left edge it is dragged to. The splash panel paints its own caption in the font it was given
 * and reports a click as STN_CLICKED. RegisterClassOnce lets every caller register without knowing
 * whether another already has.
 */
#include "Panels.h"

namespace {

// Containers hold the controls of a tab or a group; the form handles all of their controls'
// notifications, so they are passed on to the top-level window unchanged.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR: {
      HWND root = GetAncestor(hwnd, GA_ROOT);
      // When the panel is itself the root, sending the message to itself would loop, so it falls
      // through to the default handling.
      if (root && root != hwnd) return SendMessageA(root, msg, wParam, lParam);
      break;
    }
    case WM_SETCURSOR: {
      auto child = reinterpret_cast<HWND>(wParam);
      // wParam names the window under the cursor; the panel itself keeps the class arrow.
      if (child != hwnd && GetPropA(child, kHandCursorProperty)) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Extra window memory of the splitter: the cursor's screen x and the splitter's left edge
// when the drag began.
constexpr int kDragStartCursor = 0;
// The class is registered with 2 * sizeof(LONG_PTR) extra bytes, so both slots fit.
constexpr int kDragStartLeft = sizeof(LONG_PTR);

LRESULT CALLBACK SplitterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      return TRUE;
    case WM_LBUTTONDOWN: {
      POINT cursor;
      GetCursorPos(&cursor);
      RECT r;
      GetWindowRect(hwnd, &r);
      // The window rectangle is in screen coordinates; mapping it into the parent's client area
      // gives the left edge in the same coordinates the form places the splitter with.
      MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
      SetWindowLongPtrA(hwnd, kDragStartCursor, cursor.x);
      SetWindowLongPtrA(hwnd, kDragStartLeft, r.left);
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == hwnd) {
        POINT cursor;
        GetCursorPos(&cursor);
        // Example: the drag began with the cursor at x 500 and the left edge at 200; the cursor at
        // 530 gives 230. Nothing clamps it here, so it may be negative and travels as a signed
        // value.
        LONG_PTR left = GetWindowLongPtrA(hwnd, kDragStartLeft) + cursor.x - GetWindowLongPtrA(hwnd, kDragStartCursor);
        // Sent rather than posted, so the form has laid itself out again before the next move is
        // read.
        SendMessageA(GetAncestor(hwnd, GA_ROOT), kSplitterDragMessage, static_cast<WPARAM>(left), 0);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// Caption centred on a button-face panel with a flat outer line and a lowered bevel inside.
void PaintSplash(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  InflateRect(&r, -1, -1);
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  char caption[128] = {};
  GetWindowTextA(hwnd, caption, sizeof caption);
  // The handle stored by WM_SETFONT; the panel does not own or free it.
  auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawTextA(dc, caption, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK SplashProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintSplash(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Painting fills the whole client area itself, so skipping the erase avoids flicker.
      return 1;
    case WM_LBUTTONDOWN: {
      // A click on the panel is how the user backs out of waiting for a key.
      HWND root = GetAncestor(hwnd, GA_ROOT);
      const auto id = GetDlgCtrlID(hwnd);
      if (root && root != hwnd)
        SendMessageA(root, WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_SETFONT:
      // LOWORD(lParam) is the redraw flag of WM_SETFONT.
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    case WM_SETTEXT: {
      // The default handling stores the text first, so the repaint shows the new caption.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

bool RegisterClassOnce(HINSTANCE instance, const WindowClassInfo& info) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // A class that is already registered counts as success, even if it was registered with other
  // settings.
  if (GetClassInfoExA(instance, info.Name, &existing)) return true;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = info.Proc;
  wc.cbWndExtra = info.ExtraBytes;
  wc.hInstance = instance;
  // The icon is resource 1 of the program.
  if (info.ProgramIcon) wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
  wc.hCursor = info.Cursor;
  wc.hbrBackground = info.Background;
  wc.lpszClassName = info.Name;
  return RegisterClassExA(&wc) != 0;
}

bool RegisterPanelClasses(HINSTANCE instance) {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  // A system colour index plus one is how a class background names a system colour.
  const auto face = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  return RegisterClassOnce(instance, {kPanelClass, PanelProc, arrow, face}) &&
         RegisterClassOnce(instance, {kSplitterClass, SplitterProc, LoadCursor(nullptr, IDC_SIZEWE), face,
                                      static_cast<int>(2 * sizeof(LONG_PTR))}) &&
         RegisterClassOnce(instance, {kSplashClass, SplashProc, arrow, face});
}
