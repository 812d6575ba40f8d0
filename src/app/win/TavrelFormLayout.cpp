// Creation and placement of the main window's controls. Every size is given in pixels at
// 96 DPI and scaled, so a DPI change only has to run the layout again.
#include "TavrelFormResources.h"

#include <commctrl.h>

#include <algorithm>
#include <initializer_list>

#include "ControlIds.h"
#include "Panels.h"
#include "sim/SimSession.h"

namespace {

// The module instance the window was created with, so each child is registered under the same
// instance as its parent.
HINSTANCE InstanceOf(HWND window) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)); }

// Each control starts visible at zero size and zero position; LayoutForm gives it its place. A
// child window's id travels in the HMENU argument.
HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int id, DWORD exStyle = 0) {
  return CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), InstanceOf(parent), nullptr);
}

HWND Container(HWND parent, int id, DWORD style = WS_CLIPCHILDREN) {
  // WS_EX_CONTROLPARENT lets Tab and arrow navigation descend into the panel's children; the
  // default WS_CLIPCHILDREN keeps the panel from painting over them, and GroupContainer passes 0
  // instead.
  return Child(parent, kPanelClass, "", style, id, WS_EX_CONTROLPARENT);
}

// A container whose group frame fills it must paint its own background under the frame,
// which draws only its line and caption.
HWND GroupContainer(HWND parent) { return Container(parent, 0, 0); }

// A group box drawn by the system inside its own container: the container holds the group's
// controls, the frame stays below them.
HWND GroupFrame(HWND container, const char* caption, int id) {
  // WS_CLIPSIBLINGS keeps the frame from painting over the controls beside it.
  HWND frame = Child(container, "BUTTON", caption, BS_GROUPBOX | WS_CLIPSIBLINGS, id);
  // A new child goes to the top of the z-order, and the frame is created after the group's
  // controls, so without this move it would cover them.
  SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return frame;
}

// Image is an index into the tool bar's image lists; for a separator only Command is read.
struct ToolButton {
  int Image;
  int Command;  // 0 for a separator
  const char* Text;
  bool Enabled;
};

HWND ToolBar(HWND parent, int id, DWORD extraStyle, std::initializer_list<ToolButton> buttons) {
  HWND bar = Child(parent, TOOLBARCLASSNAMEA, nullptr,
                   WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | extraStyle, id);
  // Must precede TB_ADDBUTTONSA so the control knows the size of the TBBUTTON records it receives.
  SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DOUBLEBUFFER);
  std::vector<TBBUTTON> list;
  for (const auto& b : buttons) {
    TBBUTTON t{};
    // A separator keeps every other field zero.
    if (b.Command == 0) {
      t.fsStyle = BTNS_SEP;
    } else {
      t.iBitmap = b.Image;
      t.idCommand = b.Command;
      // A button created with Enabled false, such as Delete, starts greyed until a command enables
      // it.
      t.fsState = b.Enabled ? TBSTATE_ENABLED : 0;
      t.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
      // The caption goes in as a pointer; the captions passed here are string literals.
      t.iString = reinterpret_cast<INT_PTR>(b.Text);
    }
    list.push_back(t);
  }
  // All buttons are added in one message, in the order given.
  SendMessageA(bar, TB_ADDBUTTONSA, list.size(), reinterpret_cast<LPARAM>(list.data()));
  return bar;
}

// Widths and heights below zero become zero: on a very narrow window, widths such as `width2 - 2 *
// border` go negative. Z-order and focus are left alone.
void Place(HWND window, int x, int y, int width, int height) {
  SetWindowPos(window, nullptr, x, y, std::max(0, width), std::max(0, height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void AddColumn(HWND listView, int index, const char* text, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = width;
  // LVCOLUMNA takes a non-const pointer; the insert only reads the text.
  column.pszText = const_cast<char*>(text);
  SendMessageA(listView, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

// The size of a text in a font; wrapped at `wrapWidth` when that is given.
SIZE TextSize(HWND window, const std::string& text, HFONT font, int wrapWidth = 0) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  // With wrapWidth 0 the rectangle starts empty and DT_SINGLELINE measures one line; with a wrap
  // width DT_WORDBREAK keeps the right edge to it and the bottom gives the wrapped height.
  RECT need{0, 0, wrapWidth, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &need,
            DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  // The previous font goes back before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return SIZE{need.right, need.bottom};
}

// One-line width of the window's current text in the given font.
int TextWidth(HWND window, HFONT font) { return TextSize(window, WindowText(window), font).cx; }

bool IsLabel(HWND window) {
  char cls[16] = {};
  // A 16-character buffer is enough for "Static"; the comparison ignores case because the controls
  // are created as "STATIC".
  GetClassNameA(window, cls, sizeof cls);
  return lstrcmpiA(cls, "Static") == 0;
}

// The designed sizes suit Tahoma; a system without it draws with a wider font. A label grows to
// its text: a one-line label in width, and the control beside it on its row gives way by as
// much while keeping its right edge; a wrapped label first in width, up to its container's
// edge, then in height.
void FitLabels(FormResources& r) {
  // Positions come from the designed values in r.Fixed, so every run starts from the same sizes
  // and is repeatable after a DPI change.
  const int gap = r.Scale(2);
  for (const FixedPlacement& p : r.Fixed) {
    if (!IsLabel(p.Window)) continue;
    const std::string text = WindowText(p.Window);
    const SIZE line = TextSize(p.Window, text, r.Font.get());
    const int x = r.Scale(p.X), y = r.Scale(p.Y);
    int width = r.Scale(p.Width), height = r.Scale(p.Height);
    // A label designed at least two lines tall is treated as wrapped: label5, 26 high, counts as
    // wrapped when a line is 13 or less.
    if (height >= 2 * line.cy) {
      RECT container;
      GetClientRect(GetParent(p.Window), &container);
      // Width never shrinks below the design and only grows as far as the text needs, stopping a
      // gap short of the container's right edge.
      width = std::max(width, std::min<int>(line.cx, container.right - x - gap));
      height = std::max<int>(height, TextSize(p.Window, text, r.Font.get(), width).cy);
      Place(p.Window, x, y, width, height);
      continue;
    }
    // A one-line label whose text fits keeps the size LayoutForm just gave it.
    if (line.cx <= width) continue;
    width = line.cx;
    Place(p.Window, x, y, width, height);
    for (const FixedPlacement& q : r.Fixed) {
      // Rows are compared in designed coordinates: two controls share a row when their vertical
      // spans overlap.
      const bool sameRow = q.Y < p.Y + p.Height && p.Y < q.Y + q.Height;
      if (q.Window == p.Window || GetParent(q.Window) != GetParent(p.Window) || q.X <= p.X || !sameRow) continue;
      // Example at 96 DPI: label2 at 193 grows from 64 to 70, ending at 263; TestScanCode at 261
      // gets shift 263 + 2 - 261 = 4 and is placed at 265, 56 wide, its right edge still 321.
      const int shift = x + width + gap - r.Scale(q.X);
      if (shift > 0)
        Place(q.Window, r.Scale(q.X) + shift, r.Scale(q.Y), r.Scale(q.Width) - shift, r.Scale(q.Height));
    }
  }
}

void LayoutMacrosTab(TTavrelForm& f, FormResources& r, int width, int height) {
  const int splitter = r.Scale(3), minimum = r.Scale(30), toolHeight = r.Scale(26);
  // The max keeps clamp's lower bound below its upper one: at width 50 the upper bound is max(30,
  // 17) = 30, so Panel1 is 30; at width 400 a stored 185 stays.
  r.Panel1Width = std::clamp(r.Panel1Width, minimum, std::max(minimum, width - splitter - minimum));
  Place(f.Panel1, 0, 0, r.Panel1Width, height);
  Place(f.ActionToolBar1, 0, 0, r.Panel1Width, toolHeight);
  Place(f.MacrosLB, 0, toolHeight, r.Panel1Width, height - toolHeight);
  Place(f.Splitter1, r.Panel1Width, 0, splitter, height);
  const int left2 = r.Panel1Width + splitter, width2 = width - left2;
  Place(f.Panel2, left2, 0, width2, height);
  // The test group keeps a fixed height at the top; the edit group takes the rest of the page.
  const int group1Height = r.Scale(56), group2Height = height - group1Height;
  Place(r.GroupBox1Panel, 0, 0, width2, group1Height);
  Place(f.GroupBox1, 0, 0, width2, group1Height);
  Place(r.GroupBox2Panel, 0, group1Height, width2, group2Height);
  Place(f.GroupBox2, 0, 0, width2, group2Height);
  const int border = r.Scale(2), actionHeight = r.Scale(166);
  // The action group is anchored to the bottom of the edit group, inset by the border, so extra
  // height opens space above it.
  Place(r.ActionGBPanel, border, group2Height - actionHeight - border, width2 - 2 * border, actionHeight);
  Place(f.ActionGB, 0, 0, width2 - 2 * border, actionHeight);
}

void LayoutAboutTab(TTavrelForm& f, FormResources& r, int width) {
  auto s = [&](int v) { return r.Scale(v); };
  Place(r.AboutTitle, 0, s(16), width, s(24));
  Place(r.AboutDescription, s(24), s(52), width - s(48), s(44));
  // The captions grow to their text, the values after them move along.
  const int caption = std::max({s(64), TextWidth(r.HomepageCaption, r.Font.get()), TextWidth(r.VersionCaption, r.Font.get())});
  // At 96 DPI with 60-pixel captions: caption 64, value max(90, 24 + 64 + 2) = 90.
  const int value = std::max(s(90), s(24) + caption + s(2));
  Place(r.HomepageCaption, s(24), s(108), caption, s(14));
  Place(f.Label11, value, s(108), TextWidth(f.Label11, r.Font.get()) + 1, s(14));
  Place(r.VersionCaption, s(24), s(128), caption, s(14));
  // Measured in the bold font, which RenewFonts gives the version label.
  Place(f.VersionLabel, value, s(128), std::max(s(200), TextWidth(f.VersionLabel, r.BoldFont.get())), s(14));
  // The box and its gap before the caption take about two letters' room.
  for (auto [box, top] : {std::pair{f.StartWithWindowsCB, 156}, std::pair{f.StartMinimizedCB, 178}})
    Place(box, s(24), s(top), TextWidth(box, r.Font.get()) + s(24), s(17));
}

}  // namespace

std::string WindowText(HWND window) {
  int length = GetWindowTextLengthA(window);
  // One extra character for the terminator GetWindowTextA writes; a negative length counts as
  // zero.
  std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
  int copied = GetWindowTextA(window, text.data(), length + 1);
  // The copied count can be smaller than the reported length, so the string is cut to what was
  // actually copied.
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

// A named callback: a lambda has the default calling convention, which on x86 is not the
// stdcall that EnumChildWindows calls with.
static BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  // No redraw per control; the layout that follows repaints.
  SendMessageA(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
  return TRUE;
}

void RenewFonts(TTavrelForm& f, FormResources& r) {
  auto make = [&](int height, int weight) {
    // A negative height asks for the character height in pixels, scaled from the 96-DPI design.
    return GdiObject<HFONT>(CreateFontA(-r.Scale(height), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, "Tahoma"));
  };
  GdiObject<HFONT> font = make(11, FW_NORMAL), bold = make(11, FW_BOLD), title = make(16, FW_BOLD);
  // EnumChildWindows also reaches children of children, so every control in the containers gets
  // the normal font; the three sends below then override it.
  EnumChildWindows(f.Handle(), SetChildFont, reinterpret_cast<LPARAM>(font.get()));
  SendMessageA(r.AboutTitle, WM_SETFONT, reinterpret_cast<WPARAM>(title.get()), FALSE);
  SendMessageA(f.VersionLabel, WM_SETFONT, reinterpret_cast<WPARAM>(bold.get()), FALSE);
  SendMessageA(f.SplashPanel, WM_SETFONT, reinterpret_cast<WPARAM>(title.get()), FALSE);
  // The list box keeps its designed item height whatever the font.
  SendMessageA(f.MacrosLB, LB_SETITEMHEIGHT, 0, r.Scale(13));
  // r's previous fonts are replaced only after every control has been given the new ones, so no
  // control is left pointing at a replaced font.
  r.Font = std::move(font);
  r.BoldFont = std::move(bold);
  r.TitleFont = std::move(title);
}

void CreateToolBarImages(TTavrelForm& f, FormResources& r) {
  // Icons are 16 pixels at 96 DPI; the second list holds the greyed versions used by disabled
  // buttons.
  auto images = CreateToolImages(r.Scale(16), false);
  auto disabled = CreateToolImages(r.Scale(16), true);
  for (HWND bar : {f.ActionToolBar, f.ActionToolBar1}) {
    SendMessageA(bar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images.get()));
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(disabled.get()));
  }
  // The tool bars now point at the new lists; the old ones may go.
  r.Images = std::move(images);
  r.DisabledImages = std::move(disabled);
}

// Every control is created first; images and fonts follow, and layout runs last because FitLabels
// and LayoutAboutTab measure text in r.Font.
void TTavrelForm::CreateControls() {
  auto& r = *Res_;
  HWND form = Handle_;

  ActionToolBar = ToolBar(form, IDC_ACTIONTOOLBAR, CCS_TOP,
                          {{kImageSimConnect, IDA_STARTEVENT, "SimConnect", true},
                           {0, 0, nullptr, true},
                           {kImageExit, IDA_FILEEXIT, "E&xit", true}});

  PageControl1 = Child(form, WC_TABCONTROLA, "", WS_CLIPSIBLINGS | WS_TABSTOP, IDC_PAGECONTROL);
  for (const char* caption : {"Keyboards", "Macros", "About"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption);
    // Each caption is inserted at the current count, appending tabs in order.
    auto count = SendMessageA(PageControl1, TCM_GETITEMCOUNT, 0, 0);
    SendMessageA(PageControl1, TCM_INSERTITEMA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&item));
  }
  // Tab index to sheet index: tabs 0, 1, 2 show sheets 0, 1 and 3; sheet 2, holding the log memo,
  // has no tab here and ShowTabPage keeps it hidden.
  r.TabPages = {0, 1, 3};
  // Sheets are children of the form, not of the tab control, so LayoutForm offsets them by the
  // tool bar height.
  for (int i = 0; i < 4; ++i) TabSheet[i] = Container(form, IDC_TABSHEET1 + i, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);

  // Keyboards
  ListView1 = Child(TabSheet[0], WC_LISTVIEWA, "",
                    WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_NOSORTHEADER,
                    IDC_LISTVIEW1, WS_EX_CLIENTEDGE);
  // Mask and value are the same, setting both styles and leaving the others as they are.
  SendMessageA(ListView1, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  AddColumn(ListView1, 0, "Name", r.Scale(100));
  AddColumn(ListView1, 1, "System ID", r.Scale(100));

  // Macros
  r.Panel1Width = r.Scale(185);
  Panel1 = Container(TabSheet[1], IDC_PANEL1);
  ActionToolBar1 = ToolBar(Panel1, IDC_ACTIONTOOLBAR1, CCS_NORESIZE | CCS_NOPARENTALIGN,
                           {{kImageNew, IDA_NEWMACRO, "&New", true}, {kImageDelete, IDA_DELETEMACRO, "&Delete", false}});
  MacrosLB = Child(Panel1, "LISTBOX", "", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, IDC_MACROSLB,
                   WS_EX_CLIENTEDGE);
  Splitter1 = Child(TabSheet[1], kSplitterClass, "", 0, IDC_SPLITTER1);
  Panel2 = Container(TabSheet[1], IDC_PANEL2);

  // Within each container the creation order is the tab order; the group frame comes last and is
  // then sent to the bottom.
  r.GroupBox1Panel = GroupContainer(Panel2);
  HWND label1 = Child(r.GroupBox1Panel, "STATIC", "Keyboard:", SS_LEFT | SS_NOPREFIX, IDC_LABEL1);
  TestKeyboardName = Child(r.GroupBox1Panel, "EDIT", "", ES_AUTOHSCROLL | WS_DISABLED, IDC_TESTKEYBOARDNAME,
                           WS_EX_CLIENTEDGE);
  HWND label2 = Child(r.GroupBox1Panel, "STATIC", "Key code:", SS_LEFT | SS_NOPREFIX, IDC_LABEL2);
  TestScanCode = Child(r.GroupBox1Panel, "EDIT", "", ES_AUTOHSCROLL | WS_DISABLED, IDC_TESTSCANCODE, WS_EX_CLIENTEDGE);
  GroupBox1 = GroupFrame(r.GroupBox1Panel, " Test area - last pressed key ", IDC_GROUPBOX1);

  r.GroupBox2Panel = GroupContainer(Panel2);
  HWND label3 = Child(r.GroupBox2Panel, "STATIC", "Name:", SS_LEFT | SS_NOPREFIX, IDC_LABEL3);
  NameEdit = Child(r.GroupBox2Panel, "EDIT", "", WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED, IDC_NAMEEDIT,
                   WS_EX_CLIENTEDGE);
  HWND label4 = Child(r.GroupBox2Panel, "STATIC", "Trigger:", SS_LEFT | SS_NOPREFIX, IDC_LABEL4);
  SetButton = Child(r.GroupBox2Panel, "BUTTON", "Scan", WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, IDC_SETBUTTON);
  EditKeyboardName = Child(r.GroupBox2Panel, "EDIT", "", ES_AUTOHSCROLL | WS_DISABLED, IDC_EDITKEYBOARDNAME,
                           WS_EX_CLIENTEDGE);
  EditScanCode = Child(r.GroupBox2Panel, "EDIT", "", ES_AUTOHSCROLL | WS_DISABLED, IDC_EDITSCANCODE, WS_EX_CLIENTEDGE);
  // The action group nests inside the edit group's container, so its designed positions are
  // relative to that container.
  r.ActionGBPanel = GroupContainer(r.GroupBox2Panel);
  // The two radio buttons first, as one group, so the arrow keys move between them; the
  // fields they govern follow in the tab order.
  KeyboardRB = Child(r.ActionGBPanel, "BUTTON", "send keyboard sequence",
                     WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON | WS_DISABLED, IDC_KEYBOARDRB);
  SimConnectRB = Child(r.ActionGBPanel, "BUTTON", "send Simconnect event (FSX)", BS_AUTORADIOBUTTON | WS_DISABLED,
                       IDC_SIMCONNECTRB);
  SequenceEdit = Child(r.ActionGBPanel, "EDIT", "", WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL | WS_DISABLED,
                       IDC_SEQUENCEEDIT, WS_EX_CLIENTEDGE);
  // A list to pick from that also takes a typed name (events of newer simulators), and the
  // event's value beside it.
  SimconnectCB = Child(r.ActionGBPanel, "COMBOBOX", "",
                       WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT | CBS_UPPERCASE | WS_DISABLED,
                       IDC_SIMCONNECTCB);
  SimEventDataEdit = Child(r.ActionGBPanel, "EDIT", "0", WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT | WS_DISABLED,
                           IDC_SIMEVENTDATAEDIT, WS_EX_CLIENTEDGE);
  HWND label5 = Child(r.ActionGBPanel, "STATIC",
                      "You have to reconnect your FSX session in order to apply Simconnect event changes.",
                      SS_LEFT | SS_NOPREFIX, IDC_LABEL5);
  ActionGB = GroupFrame(r.ActionGBPanel, " Action ", IDC_ACTIONGB);
  GroupBox2 = GroupFrame(r.GroupBox2Panel, " Edit Macro ", IDC_GROUPBOX2);

  // Designed x, y, width, height at 96 DPI, each relative to its own container; LayoutForm scales
  // and places them, then FitLabels adjusts labels and their neighbours. The combo box's 300
  // includes its dropped list.
  r.Fixed = {
      {label1, 5, 28, 54, 14},          {TestKeyboardName, 61, 26, 121, 21}, {label2, 193, 29, 64, 14},
      {TestScanCode, 261, 26, 60, 21},  {label3, 5, 24, 42, 14},             {NameEdit, 49, 21, 216, 21},
      {label4, 5, 51, 42, 14},          {SetButton, 49, 48, 66, 21},         {EditKeyboardName, 121, 48, 72, 21},
      {EditScanCode, 207, 48, 60, 21},  {KeyboardRB, 3, 24, 246, 17},        {SequenceEdit, 24, 47, 289, 21},
      {SimConnectRB, 3, 74, 214, 17},   {SimconnectCB, 24, 97, 213, 300},    {SimEventDataEdit, 241, 97, 72, 21},
      {label5, 25, 124, 236, 26},
  };

  // A popup owned by the form, not a child, so it can show outside the container.
  r.SetButtonTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, form, nullptr,
                                   InstanceOf(form), nullptr);
  TTTOOLINFOA tip{};
  tip.cbSize = sizeof tip;
  // TTF_IDISHWND makes uId the button's handle and the tool its whole window; TTF_SUBCLASS lets
  // the tooltip watch the button's mouse messages itself, so nothing has to relay them.
  tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  // With TTF_IDISHWND, hwnd is the window that holds the tool, here the button's container.
  tip.hwnd = r.GroupBox2Panel;
  tip.uId = reinterpret_cast<UINT_PTR>(SetButton);
  tip.lpszText = const_cast<char*>("No check for duplicity (this is Beta)");
  SendMessageA(r.SetButtonTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tip));

  // Debug log
  Memo = Child(TabSheet[2], "EDIT", "", WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
               IDC_MEMO, WS_EX_CLIENTEDGE);
  // A limit of 0 raises it to the control's maximum, so a long log is not cut at the default size.
  SendMessageA(Memo, EM_SETLIMITTEXT, 0, 0);

  // About
  r.AboutTitle = Child(TabSheet[3], "STATIC", "Tavrel", SS_CENTER | SS_NOPREFIX, IDC_ABOUT_TITLE);
  r.AboutDescription = Child(TabSheet[3], "STATIC",
                             "This utility can activate macros triggered by unique keyboard - key combination. When "
                             "macro is fired, it can even send keystrokes to active window or SimConnect event to "
                             "Flight Simulator.",
                             SS_LEFT | SS_NOPREFIX, IDC_ABOUT_DESCRIPTION);
  r.HomepageCaption = Child(TabSheet[3], "STATIC", "Homepage:", SS_LEFT | SS_NOPREFIX, IDC_ABOUT_HOMEPAGE_CAPTION);
  // SS_NOTIFY makes the static send click notifications to its parent.
  Label11 = Child(TabSheet[3], "STATIC", "https://tavrel.github.io/", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, IDC_LABEL11);
  SetPropA(Label11, kHandCursorProperty, reinterpret_cast<HANDLE>(1));
  r.VersionCaption = Child(TabSheet[3], "STATIC", "Version:", SS_LEFT | SS_NOPREFIX, IDC_ABOUT_VERSION_CAPTION);
  VersionLabel = Child(TabSheet[3], "STATIC", "beta", SS_LEFT | SS_NOPREFIX, IDC_VERSIONLABEL);
  StartWithWindowsCB = Child(TabSheet[3], "BUTTON", "Start with Windows", WS_TABSTOP | BS_AUTOCHECKBOX,
                             IDC_STARTWITHWINDOWS);
  StartMinimizedCB = Child(TabSheet[3], "BUTTON", "Start minimized", WS_TABSTOP | BS_AUTOCHECKBOX, IDC_STARTMINIMIZED);

  // The status bar places itself at the bottom of the form whenever it gets WM_SIZE.
  StatusBar = Child(form, STATUSCLASSNAMEA, "", WS_CLIPSIBLINGS | SBARS_SIZEGRIP, IDC_STATUSBAR);

  // Without WS_VISIBLE the panel stays hidden until learn mode shows it; the move to HWND_TOP lets
  // it cover the page when shown.
  SplashPanel = CreateWindowExA(0, kSplashClass, "Press a key", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, form,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_SPLASHPANEL)), InstanceOf(form),
                                nullptr);
  SetWindowPos(SplashPanel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  CreateToolBarImages(*this, r);
  RenewFonts(*this, r);
  // Opens on the Macros tab; ShowTabPage then shows sheet 1.
  SendMessageA(PageControl1, TCM_SETCURSEL, 1, 0);
  ShowTabPage(*this, r);
  LayoutForm(*this, r);
}

void ShowTabPage(TTavrelForm& f, FormResources& r) {
  auto tab = static_cast<int>(SendMessageA(f.PageControl1, TCM_GETCURSEL, 0, 0));
  // No selection (-1) or a tab with no entry gives page -1, which hides every sheet; tab 2 gives
  // sheet 3.
  int page = tab >= 0 && tab < static_cast<int>(r.TabPages.size()) ? r.TabPages[static_cast<std::size_t>(tab)] : -1;
  for (int i = 0; i < 4; ++i) ShowWindow(f.TabSheet[i], i == page ? SW_SHOW : SW_HIDE);
}

void FitKeyboardColumns(TTavrelForm& f, FormResources& r) {
  RECT client;
  GetClientRect(f.ListView1, &client);
  const auto name = static_cast<int>(SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 0, 0));
  // The current name width goes in, so a width the user dragged is kept when it still fits.
  const KeyboardColumns fitted = FitKeyboardColumnWidths(name, client.right, static_cast<int>(r.Dpi));
  // Widths are sent only when they change, avoiding needless header redraws.
  if (fitted.Name != name) SendMessageA(f.ListView1, LVM_SETCOLUMNWIDTH, 0, fitted.Name);
  if (SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 1, 0) != fitted.SystemId)
    SendMessageA(f.ListView1, LVM_SETCOLUMNWIDTH, 1, fitted.SystemId);
}

void FitStatusPanels(TTavrelForm& f, FormResources& r) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(f.StatusBar, WM_GETFONT, 0, 0));
  int borders[3] = {};
  // The three values are the horizontal border, the vertical border and the gap between panels.
  SendMessageA(f.StatusBar, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders));
  // The panel's edges and the space the bar leaves around its text.
  const int margin = 2 * borders[0] + borders[2] + r.Scale(8);
  int edges[kStatusPanelCount];
  int right = 0;
  for (int i = 0; i < kStatusPanelCount; ++i) {
    // Every text the panel can show, so that its width does not change with the state it shows.
    std::vector<std::string> texts = StatusPanelTexts(static_cast<StatusPanel>(i));
    texts.push_back(f.StatusText(i));  // whatever it shows now, too
    int width = r.Scale(150);
    // Each panel is at least 150 pixels at 96 DPI, widened to its longest text plus margin.
    for (const std::string& text : texts) width = std::max<int>(width, TextSize(f.StatusBar, text, font).cx + margin);
    right += width;
    // SB_SETPARTS takes right edges, so widths accumulate: widths 150 and 180 give edges 150 and
    // 330.
    edges[i] = right;
  }
  SendMessageA(f.StatusBar, SB_SETPARTS, kStatusPanelCount, reinterpret_cast<LPARAM>(edges));
}

void LayoutForm(TTavrelForm& f, FormResources& r) {
  RECT client;
  GetClientRect(f.Handle(), &client);
  const int width = client.right, height = client.bottom;

  // The tool bar sizes itself first; its height then decides where the pages start.
  SendMessageA(f.ActionToolBar, TB_AUTOSIZE, 0, 0);
  RECT bar;
  GetWindowRect(f.ActionToolBar, &bar);
  const int toolHeight = bar.bottom - bar.top;
  SendMessageA(f.StatusBar, WM_SIZE, 0, 0);
  GetWindowRect(f.StatusBar, &bar);
  const int statusHeight = bar.bottom - bar.top;
  // Runs after the status bar has its size, and with the bar's own font.
  FitStatusPanels(f, r);

  const int pageHeight = std::max(0, height - toolHeight - statusHeight);
  Place(f.PageControl1, 0, toolHeight, width, pageHeight);
  RECT display{0, 0, width, pageHeight};
  // FALSE turns the tab control's window rectangle into its display area, inside the tabs and
  // border.
  SendMessageA(f.PageControl1, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  // The pages lie over the tab control's display area; cutting that area out of the tab
  // control keeps it from painting over them while it stays first in the tab order.
  HRGN frame = CreateRectRgn(0, 0, width, pageHeight);
  GdiObject<HRGN> inner(CreateRectRgnIndirect(&display));
  // Leaves only the tabs and border in the region: the whole control minus the display area.
  CombineRgn(frame, frame, inner.get(), RGN_DIFF);
  SetWindowRgn(f.PageControl1, frame, TRUE);  // the window owns the region now

  const int pageWidth = display.right - display.left, pageInner = display.bottom - display.top;
  // Sheets are children of the form, so the display area is shifted down by the tool bar's height.
  for (HWND sheet : f.TabSheet) Place(sheet, display.left, toolHeight + display.top, pageWidth, pageInner);

  Place(f.ListView1, 0, 0, pageWidth, pageInner);
  FitKeyboardColumns(f, r);
  LayoutMacrosTab(f, r, pageWidth, pageInner);
  Place(f.Memo, 0, 0, pageWidth, pageInner);
  LayoutAboutTab(f, r, pageWidth);
  // Every fixed control is put back at its scaled design before FitLabels, which starts from these
  // positions and must run after them.
  for (const auto& p : r.Fixed) Place(p.Window, r.Scale(p.X), r.Scale(p.Y), r.Scale(p.Width), r.Scale(p.Height));
  FitLabels(r);
  // The splash panel's rectangle comes ready in r.Splash, not from this layout.
  Place(f.SplashPanel, r.Splash.Left, r.Splash.Top, r.Splash.Width, r.Splash.Height);
}
