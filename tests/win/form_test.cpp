// The real main window, created in this process: its frame, the start-up state and the
// macro editor driven through the same messages the controls send.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/win/ControlIds.h"
#include "app/win/TavrelForm.h"
#include "app/Shell.h"
#include "input/KeyboardRegistry.h"
#include "sim/SimEvents.h"
#include "support/WinTest.h"

namespace {

using wintest::FileExists;
using wintest::ProgramFolder;
using wintest::PumpMessages;
using wintest::WaitFor;

// Sizes the buffer one past the reported length so GetWindowTextA has room for its terminator,
// then trims to the count it actually copied; a window with no text yields "".
std::string Text(HWND window) {
  int n = GetWindowTextLengthA(window);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  s.resize(static_cast<size_t>(GetWindowTextA(window, s.data(), n + 1)));
  return s;
}

std::string ListText(HWND list, int index) {
  auto n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return "<none>";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string ComboText(HWND combo, int index) {
  auto n = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return "<none>";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}

// Each caption is read into a 64-byte buffer, so a longer caption comes back cut short; the
// captions compared here are far shorter.
std::vector<std::string> TabCaptions(HWND tab) {
  std::vector<std::string> out;
  auto count = SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    char buffer[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    out.emplace_back(buffer);
  }
  return out;
}

// What a control tells its parent when the user changes it.
void Notify(HWND control, int code) {
  // Packs the control's id and the notification code into WPARAM and the control's handle into
  // LPARAM, as a real control does. SendMessage is synchronous, so the parent's handler has
  // finished when this returns.
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
               reinterpret_cast<LPARAM>(control));
}

// EnumWindows callback. `p` holds the process id to match and receives the window found. "#32770"
// is the dialog class a message box uses. Returning FALSE stops the enumeration at the first
// visible match; TRUE moves on to the next window.
BOOL CALLBACK FindOwnMessageBox(HWND w, LPARAM p) {
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(p);
  char cls[16] = {};
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  GetClassNameA(w, cls, sizeof cls);
  if (pid != found->first || std::string(cls) != "#32770" || !IsWindowVisible(w)) return TRUE;
  found->second = w;
  return FALSE;
}

// A message box shown by this process, or null.
HWND OwnMessageBox() {
  // The search starts with a null result, so null comes back when no visible dialog of this
  // process exists.
  std::pair<DWORD, HWND> search{GetCurrentProcessId(), nullptr};
  EnumWindows(FindOwnMessageBox, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Appends the text of each Static child, with no separator, which for a message box gathers its
// message; buttons and the icon are skipped by their class.
BOOL CALLBACK AppendStaticText(HWND c, LPARAM p) {
  char cls[16] = {};
  GetClassNameA(c, cls, sizeof cls);
  if (std::string(cls) == "Static") *reinterpret_cast<std::string*>(p) += Text(c);
  return TRUE;
}

std::string StaticTexts(HWND box) {
  std::string texts;
  EnumChildWindows(box, AppendStaticText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// Reads the whole file in binary, so "\r\n" stays as written. A missing or unopenable file gives
// "", and a poll for a substring then simply stays false.
std::string FileText(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// Answers, from a thread of its own, the message boxes this process shows: records each box's
// title and text, runs `before` with the box's number, then presses the next of `buttons` (the
// last one again for any further box).
class BoxAnswerer {
 public:
  // thread_ is declared last, so buttons_, before_, seen_ and stop_ are all built before the
  // thread starts Run inside this initializer list.
  explicit BoxAnswerer(std::vector<int> buttons, std::function<void(size_t)> before = {})
      : buttons_(std::move(buttons)), before_(std::move(before)), thread_([this] { Run(); }) {}
  // Joining here matters: a std::thread that is still joinable when destroyed ends the program, so
  // a test that never calls Stop still ends cleanly.
  ~BoxAnswerer() { Stop(); }
  // Stops answering; the boxes seen so far, each as "title|text".
  std::vector<std::string> Stop() {
    // The answering thread sees the flag at its next loop check, within about 10 ms when no box is
    // up. seen_ is returned only after the join, so the two threads never touch it at once.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  // Polls for a box every 10 ms until stopped; a box that is already up is answered at once.
  void Run() {
    while (!stop_) {
      HWND box = OwnMessageBox();
      if (!box) {
        Sleep(10);
        continue;
      }
      // n is the zero-based number of this box, which is what `before` receives and what picks the
      // button.
      const size_t n = seen_.size();
      seen_.push_back(Text(box) + "|" + StaticTexts(box));
      if (before_) before_(n);
      // The button index is n clamped to the last one: with {IDRETRY} every box gets IDRETRY, with
      // {IDOK, IDCANCEL} the first gets OK and all later ones Cancel. WM_COMMAND with a button id
      // ends the box as a press would. buttons_ must hold at least one id.
      PostMessageA(box, WM_COMMAND, buttons_[std::min(n, buttons_.size() - 1)], 0);
      wintest::WaitWithoutPumping([box] { return !IsWindow(box); });  // gone before the next one is looked for
    }
  }
  // The button ids in the order the boxes are to be answered.
  std::vector<int> buttons_;
  // Called on the answering thread while the box is still up, so it sees the form as it stands
  // during the box.
  std::function<void(size_t)> before_;
  // "title|text" for each box, written only by the answering thread until Stop joins it.
  std::vector<std::string> seen_;
  // Atomic because the test's thread writes it while the answering thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs one form; keeps a configuration file found beside the program out of the way and
// removes whatever the form writes there.
class FormTest : public ::testing::Test {
 protected:
  // Destroys the form and handles what it left queued before the file is touched, so its teardown
  // is over before the cleanup. RemoveDirectoryA clears the folder some tests put in the file's
  // place; the file kept aside by Open then goes back. Looping tests call this between cases.
  void TearDown() override {
    form_.reset();
    PumpMessages();
    DeleteFileA(Ini().c_str());
    RemoveDirectoryA(Ini().c_str());
    if (FileExists(Saved())) MoveFileA(Saved().c_str(), Ini().c_str());
  }

  // `ini`: the content of a configuration file beside the program, if any.
  TTavrelForm& Open(std::vector<std::string> args, const std::string* ini = nullptr) {
    // A file already beside the program is moved aside first, so each case starts from exactly the
    // given content, or from no file at all when `ini` is null.
    if (FileExists(Ini())) MoveFileA(Ini().c_str(), Saved().c_str());
    if (ini) {
      FILE* f = std::fopen(Ini().c_str(), "wb");
      std::fwrite(ini->data(), 1, ini->size(), f);
      std::fclose(f);
    }
    // The global TavrelForm is set before Create runs, so code reaching the form through it during
    // creation finds this one.
    form_ = std::make_unique<TTavrelForm>(std::move(args));
    TavrelForm = form_.get();
    // SW_SHOWNOACTIVATE shows the window without taking focus; pumping afterwards lets what
    // creation posted run, so checks see the finished start-up state.
    EXPECT_TRUE(form_->Create(GetModuleHandleA(nullptr), SW_SHOWNOACTIVATE));
    PumpMessages();
    return *form_;
  }

  // Converts a 96-DPI design size to the window's DPI: at 144 DPI, 562 becomes MulDiv(562, 144,
  // 96) = 843. Needs an open form.
  int Scale(int v) const { return MulDiv(v, static_cast<int>(GetDpiForWindow(form_->Handle())), 96); }

  // Where the program keeps its configuration; Saved() is where a file already there waits while a
  // test runs.
  static std::string Ini() { return ProgramFolder() + "tavrel.ini"; }
  static std::string Saved() { return ProgramFolder() + "tavrel.ini.form-test"; }

  // Owns the form under test; replacing or resetting it destroys the previous one.
  std::unique_ptr<TTavrelForm> form_;
};

TEST_F(FormTest, OpensOnTheMacrosTabWithTheEditorEmptyAndDisabled) {
  TTavrelForm& f = Open({});
  char cls[64] = {};
  GetClassNameA(f.Handle(), cls, sizeof cls);
  EXPECT_STREQ(cls, TAVREL_FORM_CLASS);
  EXPECT_EQ(Text(f.Handle()), "Tavrel");
  // The task bar's text is the application's title: its button belongs to the window that owns
  // this one, which is shown, owned by none, and no bigger than nothing.
  HWND application = GetWindow(f.Handle(), GW_OWNER);
  // The owner is looked up with GW_OWNER; without it the checks on the task bar window below would
  // be meaningless.
  ASSERT_NE(application, nullptr);
  EXPECT_EQ(Text(application), "Tavrel for FS");
  EXPECT_TRUE(IsWindowVisible(application));
  EXPECT_EQ(GetWindow(application, GW_OWNER), nullptr);
  EXPECT_FALSE(GetWindowLongA(application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  RECT applicationRect;
  GetClientRect(application, &applicationRect);
  // The product is zero when either the width or the height is zero.
  EXPECT_EQ(applicationRect.right * applicationRect.bottom, 0);
  RECT client;
  GetClientRect(f.Handle(), &client);
  // The client area is 562 by 371 at 96 DPI, scaled with the window's DPI.
  EXPECT_EQ(client.right, Scale(562));
  EXPECT_EQ(client.bottom, Scale(371));

  EXPECT_EQ(TabCaptions(f.PageControl1), (std::vector<std::string>{"Keyboards", "Macros", "About"}));
  // Tab index 1 is "Macros", the page the window opens on.
  EXPECT_EQ(SendMessageA(f.PageControl1, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_TRUE(IsWindowVisible(f.TabSheet[1]));
  EXPECT_FALSE(IsWindowVisible(f.TabSheet[0]));
  EXPECT_EQ(f.StatusText(3), "");
  EXPECT_EQ(Text(f.VersionLabel), "1.01 (beta)");
  EXPECT_EQ(Text(f.Label11), "https://tavrel.github.io/");

  std::vector<std::string> names;
  AddSimEventNames(names);
  // One entry more than the catalogue: the empty entry placed first.
  EXPECT_EQ(SendMessageA(f.SimconnectCB, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(names.size() + 1));
  EXPECT_EQ(ComboText(f.SimconnectCB, 0), "");
  // No entry is selected until a macro is shown.
  EXPECT_EQ(SendMessageA(f.SimconnectCB, CB_GETCURSEL, 0, 0), CB_ERR);

  // The control id is streamed into any failure so the disabled-state check names the control that
  // broke it.
  for (HWND c : {f.NameEdit, f.SetButton, f.KeyboardRB, f.SequenceEdit, f.SimConnectRB, f.SimconnectCB,
                 f.EditKeyboardName, f.EditScanCode, f.TestKeyboardName, f.TestScanCode})
    EXPECT_FALSE(IsWindowEnabled(c)) << GetDlgCtrlID(c);
  for (HWND c : {f.NameEdit, f.SequenceEdit, f.EditKeyboardName, f.EditScanCode, f.TestKeyboardName, f.TestScanCode})
    EXPECT_EQ(Text(c), "") << GetDlgCtrlID(c);
  EXPECT_EQ(SendMessageA(f.KeyboardRB, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageA(f.SimConnectRB, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(f.ActionEnabled(IDA_DELETEMACRO));
  EXPECT_TRUE(f.ActionEnabled(IDA_NEWMACRO));
  EXPECT_TRUE(f.ActionEnabled(IDA_FILEEXIT));
  EXPECT_FALSE(f.Core().Scanning());

  // The splash is placed once, from the window's outer size, and waits hidden.
  EXPECT_FALSE(IsWindowVisible(f.SplashPanel));
  RECT outer, splash;
  GetWindowRect(f.Handle(), &outer);
  GetWindowRect(f.SplashPanel, &splash);
  // The splash's screen rectangle is mapped into the form's client coordinates, two POINTs of the
  // RECT, to compare with SplashGeometry's result.
  MapWindowPoints(HWND_DESKTOP, f.Handle(), reinterpret_cast<POINT*>(&splash), 2);
  SplashRect want = SplashGeometry(outer.right - outer.left, outer.bottom - outer.top);
  EXPECT_EQ(splash.left, want.Left);
  EXPECT_EQ(splash.top, want.Top);
  EXPECT_EQ(splash.right - splash.left, want.Width);
  EXPECT_EQ(splash.bottom - splash.top, want.Height);

  // Without "debug" the log costs nothing and shows nothing.
  EXPECT_FALSE(f.LoggingOn());
  f.LogDebug("not shown");
  EXPECT_EQ(Text(f.Memo), "");
}

TEST_F(FormTest, DebugArgumentShowsTheLogWhichKeepsTheLast501Lines) {
  TTavrelForm& f = Open({"debug"});
  EXPECT_EQ(TabCaptions(f.PageControl1), (std::vector<std::string>{"Keyboards", "Macros", "Debug log", "About"}));
  EXPECT_EQ(SendMessageA(f.PageControl1, TCM_GETCURSEL, 0, 0), 1);
  ASSERT_TRUE(f.LoggingOn());

  // Long lines wrap in the memo; trimming still counts the log's own lines.
  std::string padding(300, 'x');
  // The largest line count the memo ever held; it must reach exactly 501 and never exceed it.
  size_t most = 0;
  // Every seventh line (0, 7, 14 and so on) carries 300 extra characters, long enough to wrap in
  // the memo, while the count below goes by "\r\n" separators only.
  for (int i = 0; i < 600; ++i) {
    f.LogDebug("line " + std::to_string(i) + (i % 7 == 0 ? padding : ""));
    const std::string shown = Text(f.Memo);
    // Counting starts at one because n separators split the text into n + 1 lines.
    size_t held = 1;
    for (size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 2)) ++held;
    most = std::max(most, held);
  }
  EXPECT_EQ(most, 501u) << "the log grew past its limit, or never reached it";
  f.LogDebug("");
  std::string text = Text(f.Memo);
  std::vector<std::string> lines;
  // Splits on "\r\n"; whatever follows the last separator, here "", becomes the final element.
  for (size_t start = 0;;) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 501u);
  EXPECT_EQ(lines.front(), "line 100");
  EXPECT_EQ(lines[499], "line 599");
  EXPECT_EQ(lines.back(), "");

  // Choosing the tab shows the log page.
  SendMessageA(f.PageControl1, TCM_SETCURSEL, 2, 0);
  // TCM_SETCURSEL changes the tab without notifying the parent, so the test sends the
  // TCN_SELCHANGE notice the tab control would send after a click.
  NMHDR hdr{f.PageControl1, IDC_PAGECONTROL, static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(f.Handle(), WM_NOTIFY, IDC_PAGECONTROL, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_TRUE(IsWindowVisible(f.Memo));
  EXPECT_FALSE(IsWindowVisible(f.TabSheet[1]));
}

TEST_F(FormTest, NewEditAndDeleteWriteStraightThroughToTheMacro) {
  TTavrelForm& f = Open({});
  const size_t before = f.Core().Macros().size();
  // The toolbar's handle goes in LPARAM, as for a command coming from its button.
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), reinterpret_cast<LPARAM>(f.ActionToolBar1));
  ASSERT_EQ(f.Core().Macros().size(), before + 1);
  // A new macro is appended, so its index equals the count before it.
  const int index = static_cast<int>(before);
  TKeyboardMacro& m = *f.Core().Macros().back();
  EXPECT_EQ(SendMessageA(f.MacrosLB, LB_GETCURSEL, 0, 0), index);
  EXPECT_EQ(ListText(f.MacrosLB, index), "New Macro");
  EXPECT_EQ(f.SelectedMacro(), &m);
  for (HWND c : {f.NameEdit, f.SetButton, f.KeyboardRB, f.SequenceEdit}) EXPECT_TRUE(IsWindowEnabled(c));
  EXPECT_FALSE(IsWindowEnabled(f.EditKeyboardName));
  EXPECT_FALSE(IsWindowEnabled(f.EditScanCode));
  EXPECT_TRUE(f.ActionEnabled(IDA_DELETEMACRO));
  EXPECT_EQ(Text(f.NameEdit), "New Macro");
  // A new macro's name is shown in red.
  EXPECT_EQ(f.NameEditColor, RGB(255, 0, 0));
  EXPECT_EQ(Text(f.EditScanCode), "0  ()");
  EXPECT_EQ(Text(f.EditKeyboardName), "");
  EXPECT_EQ(SendMessageA(f.KeyboardRB, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(f.SimconnectCB, CB_GETCURSEL, 0, 0), 0);

  // Typing in the fields (WM_SETTEXT notifies like typing does).
  SetWindowTextA(f.NameEdit, "");
  EXPECT_EQ(m.Name, "");
  EXPECT_EQ(ListText(f.MacrosLB, index), "(no name)");
  EXPECT_EQ(SendMessageA(f.MacrosLB, LB_GETCURSEL, 0, 0), index);
  SetWindowTextA(f.NameEdit, "Gear");
  EXPECT_EQ(ListText(f.MacrosLB, index), "Gear");
  EXPECT_EQ(f.SelectedMacro(), &m);
  SetWindowTextA(f.SequenceEdit, "abc");
  EXPECT_EQ(m.Sequence, "abc");
  // A line break cannot be saved in the one-line values of the configuration file: refused.
  for (HWND edit : {f.SequenceEdit, f.NameEdit}) {
    // A "\r\n" pair and a bare "\n" are both tried in each field; each must leave the previous
    // value in the macro and in the field.
    SetWindowTextA(edit, "x\r\n[Macro.9]");
    SetWindowTextA(edit, "y\nz");
  }
  EXPECT_EQ(m.Sequence, "abc");
  EXPECT_EQ(Text(f.SequenceEdit), "abc");
  EXPECT_EQ(m.Name, "Gear");
  EXPECT_EQ(Text(f.NameEdit), "Gear");
  EXPECT_EQ(ListText(f.MacrosLB, index), "Gear");

  // With the simulator library the event controls open up and write through as well.
  f.Core().SimAvailable = true;
  // SimAvailable is set directly, and ShowSelectedMacro reads it again to enable the simulator
  // controls.
  f.ShowSelectedMacro();
  ASSERT_TRUE(IsWindowEnabled(f.SimConnectRB));
  // BM_CLICK sends the BN_CLICKED notice a real click would, and the radio pair switches.
  SendMessageA(f.SimConnectRB, BM_CLICK, 0, 0);
  EXPECT_EQ(m.Action, maSimEvent);
  EXPECT_EQ(SendMessageA(f.KeyboardRB, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // The catalogue fills the list: an empty entry, then the events.
  ASSERT_GT(SendMessageA(f.SimconnectCB, CB_GETCOUNT, 0, 0), 1);
  // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE notice follows by hand.
  SendMessageA(f.SimconnectCB, CB_SETCURSEL, 1, 0);
  Notify(f.SimconnectCB, CBN_SELCHANGE);
  EXPECT_EQ(m.SCEvent, ComboText(f.SimconnectCB, 1));
  EXPECT_FALSE(m.SCEvent.empty());
  // Entry 0 is the empty entry, which clears the macro's event name.
  SendMessageA(f.SimconnectCB, CB_SETCURSEL, 0, 0);
  Notify(f.SimconnectCB, CBN_SELCHANGE);
  EXPECT_EQ(m.SCEvent, "");

  // A name typed into the field is kept as typed, and shown again when the macro is selected.
  ASSERT_TRUE(IsWindowEnabled(f.SimEventDataEdit));
  SetWindowTextA(f.SimconnectCB, "NEWER_SIM_EVENT");
  Notify(f.SimconnectCB, CBN_EDITCHANGE);
  EXPECT_EQ(m.SCEvent, "NEWER_SIM_EVENT");
  // A lone minus sign reads as 0 rather than leaving the old value.
  SetWindowTextA(f.SimEventDataEdit, "-");
  EXPECT_EQ(m.SCEventData, 0);
  SetWindowTextA(f.SimEventDataEdit, "-16383");
  EXPECT_EQ(m.SCEventData, -16383);
  SetWindowTextA(f.SimEventDataEdit, "-16383x");  // not a number: the value stays
  EXPECT_EQ(m.SCEventData, -16383);
  // Clearing the selection and showing again empties the combo, so the text seen after reselecting
  // can only come from the macro.
  SendMessageA(f.MacrosLB, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  f.ShowSelectedMacro();
  EXPECT_EQ(Text(f.SimconnectCB), "");
  SendMessageA(f.MacrosLB, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Notify(f.MacrosLB, LBN_SELCHANGE);
  EXPECT_EQ(Text(f.SimconnectCB), "NEWER_SIM_EVENT");
  EXPECT_EQ(Text(f.SimEventDataEdit), "-16383");
  EXPECT_EQ(m.SCEvent, "NEWER_SIM_EVENT");
  // The empty entry clears the typed name as well.
  SendMessageA(f.SimconnectCB, CB_SETCURSEL, 0, 0);
  Notify(f.SimconnectCB, CBN_SELCHANGE);
  EXPECT_EQ(m.SCEvent, "");
  SendMessageA(f.KeyboardRB, BM_CLICK, 0, 0);
  EXPECT_EQ(m.Action, maSequence);

  // Delete acts on the selected macro, the one added above.
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_DELETEMACRO, BN_CLICKED), reinterpret_cast<LPARAM>(f.ActionToolBar1));
  EXPECT_EQ(f.Core().Macros().size(), before);
  EXPECT_EQ(SendMessageA(f.MacrosLB, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(before));
  EXPECT_EQ(SendMessageA(f.MacrosLB, LB_GETCURSEL, 0, 0), LB_ERR);
  EXPECT_FALSE(IsWindowEnabled(f.NameEdit));
  EXPECT_EQ(Text(f.NameEdit), "");
  EXPECT_EQ(Text(f.SequenceEdit), "");
  EXPECT_FALSE(f.ActionEnabled(IDA_DELETEMACRO));
  // A disabled action ignores its command.
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_DELETEMACRO, BN_CLICKED), 0);
  EXPECT_EQ(f.Core().Macros().size(), before);
}

TEST_F(FormTest, ShowingAMacroNeverChangesIt) {
  TTavrelForm& f = Open({});
  std::vector<std::string> names;
  AddSimEventNames(names);
  // With the simulator unavailable, the simulator controls stay disabled whatever the macro holds.
  f.Core().SimAvailable = false;

  // A macro built directly, as one read from a file would be: no name, a simulator action, an
  // event name outside the catalogue and a key code.
  auto loaded = std::make_unique<TKeyboardMacro>();
  loaded->Action = maSimEvent;
  loaded->Sequence = "x";
  loaded->SCEvent = "NOT_AN_EVENT";
  loaded->KeyboardName = "Desk";
  loaded->KeyCode = 116;
  TKeyboardMacro* m = loaded.get();
  // AppendMacro adds it to the list without selecting it.
  f.AppendMacro(std::move(loaded));
  const int index = static_cast<int>(f.Core().Macros().size()) - 1;
  // The list row shows the empty name as it is.
  EXPECT_EQ(ListText(f.MacrosLB, index), "");

  // LB_SETCURSEL does not notify, so LBN_SELCHANGE is sent to make the form show the macro.
  SendMessageA(f.MacrosLB, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Notify(f.MacrosLB, LBN_SELCHANGE);
  EXPECT_EQ(m->Name, "");
  EXPECT_EQ(m->Action, maSimEvent);
  EXPECT_EQ(m->Sequence, "x");
  EXPECT_EQ(m->SCEvent, "NOT_AN_EVENT");
  EXPECT_EQ(ListText(f.MacrosLB, index), "");  // "(no name)" comes only from editing the name
  EXPECT_EQ(SendMessageA(f.SimConnectRB, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(f.SimConnectRB));
  EXPECT_FALSE(IsWindowEnabled(f.SimconnectCB));
  EXPECT_FALSE(IsWindowEnabled(f.SimEventDataEdit));
  // A name beyond the catalogue is shown as it is, selecting no entry.
  EXPECT_EQ(SendMessageA(f.SimconnectCB, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(Text(f.SimconnectCB), "NOT_AN_EVENT");
  EXPECT_EQ(Text(f.EditKeyboardName), "Desk");
  // rfind at position 0 tests a prefix: the field must start with "116  (".
  EXPECT_EQ(Text(f.EditScanCode).rfind("116  (", 0), 0u);

  // A name in other letter case selects its catalogue entry, and the macro keeps it as written.
  ASSERT_FALSE(names.empty());
  std::string lower = names.front();
  // ASCII lowercasing only; the first catalogue name must change under it, which the next
  // assertion makes sure of, or the case-blind match would go untested.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  ASSERT_NE(lower, names.front());
  m->SCEvent = lower;
  f.ShowSelectedMacro();
  auto shown = SendMessageA(f.SimconnectCB, CB_GETCURSEL, 0, 0);
  ASSERT_NE(shown, CB_ERR);
  // The entry selected is the catalogue's own spelling.
  EXPECT_EQ(ComboText(f.SimconnectCB, static_cast<int>(shown)), names.front());
  EXPECT_EQ(m->SCEvent, lower);

  // The sequence radio switches the action; the simulator radio stays out of reach.
  SendMessageA(f.KeyboardRB, BM_CLICK, 0, 0);
  EXPECT_EQ(m->Action, maSequence);
  EXPECT_FALSE(IsWindowEnabled(f.SimConnectRB));
}

TEST_F(FormTest, ScanShowsThePressAKeyPanelAboveEverythingAndScanOrAClickOnItBacksOut) {
  TTavrelForm& f = Open({});
  // A new macro gives a selection, which enables SetButton.
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  // The first click starts scanning for a key.
  SendMessageA(f.SetButton, BM_CLICK, 0, 0);
  EXPECT_TRUE(f.Core().Scanning());
  EXPECT_TRUE(IsWindowVisible(f.SplashPanel));
  // GW_CHILD returns the child at the top of the z order, so the splash lies above every other
  // child.
  EXPECT_EQ(GetWindow(f.Handle(), GW_CHILD), f.SplashPanel);
  EXPECT_EQ(Text(f.SplashPanel), "Press a key");

  // A second click on the same button ends the scan.
  SendMessageA(f.SetButton, BM_CLICK, 0, 0);
  EXPECT_FALSE(f.Core().Scanning());
  EXPECT_FALSE(IsWindowVisible(f.SplashPanel));

  SendMessageA(f.SetButton, BM_CLICK, 0, 0);
  ASSERT_TRUE(IsWindowVisible(f.SplashPanel));
  // A click on the splash itself also ends the scan.
  SendMessageA(f.SplashPanel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_FALSE(f.Core().Scanning());
  EXPECT_FALSE(IsWindowVisible(f.SplashPanel));
  // No key was pressed, so the macro's key code stays 0.
  EXPECT_EQ(f.SelectedMacro()->KeyCode, 0);
}

TEST_F(FormTest, DraggingTheNameColumnStaysWithinItsLimits) {
  TTavrelForm& f = Open({});
  // The name column starts 100 pixels wide at 96 DPI.
  EXPECT_EQ(SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 0, 0), Scale(100));
  auto header = reinterpret_cast<HWND>(SendMessageA(f.ListView1, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  // Drag the divider of the first column with the mouse, far to the right, then far left.
  for (int target : {Scale(1000), 5}) {
    // The divider of column 0 sits at x = its width in the header's coordinates, so the press
    // lands on it.
    auto width = static_cast<int>(SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 0, 0));
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(width, 5));
    // A move halfway, then one to the target, as a drag would produce, before the release at the
    // target.
    SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((width + target) / 2, 5));
    SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(target, 5));
    SendMessageA(header, WM_LBUTTONUP, 0, MAKELPARAM(target, 5));
    // Lets any resizing the form posts in reply to the drag run before the widths are read.
    PumpMessages();
    auto name = SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 0, 0);
    EXPECT_NE(name, width) << "the drag did nothing";
    // The name column is held between 50 and 400 pixels at 96 DPI, scaled with the window's DPI.
    EXPECT_GE(name, Scale(50)) << target;
    EXPECT_LE(name, Scale(400)) << target;
    RECT client;
    GetClientRect(f.ListView1, &client);
    // The second column fills the rest of the client width but never drops below 20 scaled pixels:
    // at 96 DPI, a 400-pixel client and a 150-pixel name column leave 250.
    EXPECT_EQ(SendMessageA(f.ListView1, LVM_GETCOLUMNWIDTH, 1, 0), std::max<LONG>(Scale(20), client.right - name));
  }
}

// The text of a label or button that does not fit its control: "" when it fits.
std::string CutText(HWND control, UINT dpi) {
  const std::string text = Text(control);
  // An empty text always fits.
  if (text.empty()) return "";
  char cls[32] = {};
  GetClassNameA(control, cls, sizeof cls);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  RECT client;
  GetClientRect(control, &client);
  HDC dc = GetDC(control);
  // The control's own font is selected so the measure matches what the control draws.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  // The width is fixed at the client width so DT_WORDBREAK wraps there; DT_CALCRECT fills in the
  // height and the widest line.
  RECT need{0, 0, client.right, 0};
  // The width a single-line text may take, reduced below for the control's decorations.
  int room = client.right;
  UINT format = DT_CALCRECT | DT_NOPREFIX;
  if (_stricmp(cls, "Static") != 0 && _stricmp(cls, "Button") != 0) return "";  // edits scroll
  if (_stricmp(cls, "Static") == 0) {
    format |= DT_WORDBREAK;  // plain labels wrap
  } else {
    format |= DT_SINGLELINE;
    const LONG kind = style & BS_TYPEMASK;
    // One pixel at this DPI: MulDiv rounds, so 144 DPI gives 2 (1.5 rounded) and 120 DPI gives 1
    // (1.25 rounded).
    const int scaled = MulDiv(1, static_cast<int>(dpi), 96);
    // Check boxes and radio buttons lose the width of their check mark plus 4 scaled pixels of
    // gap.
    if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON || kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)
      room -= GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + 4 * scaled;
    else
      room -= 10 * scaled;  // a push button's or a group frame's edges
  }
  // With DT_CALCRECT, DrawTextA measures into `need` and draws nothing.
  DrawTextA(dc, text.c_str(), -1, &need, format);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // A wrapped label must fit both width and height of its client area; a single-line one only its
  // width against the reduced room.
  const bool fits = (format & DT_WORDBREAK) ? need.bottom <= client.bottom && need.right <= client.right
                                            : need.right <= room;
  // A text that does not fit is reported with the size it needs and the size it has, so a failure
  // shows by how much.
  return fits ? "" : text + " (" + std::to_string(need.right) + "x" + std::to_string(need.bottom) + " in " +
                          std::to_string(client.right) + "x" + std::to_string(client.bottom) + ")";
}

BOOL CALLBACK CollectCutText(HWND control, LPARAM p) {
  // `p` carries the DPI being checked and gathers the texts that do not fit.
  auto* found = reinterpret_cast<std::pair<UINT, std::vector<std::string>>*>(p);
  std::string cut = CutText(control, found->first);
  if (!cut.empty()) found->second.push_back(cut);
  return TRUE;
}

// At each DPI (the window moved to such a monitor) every label and button shows its whole text
// and every status panel has room for the widest text it can show.
TEST_F(FormTest, NoTextIsCutAtAnyDpi) {
  TTavrelForm& f = Open({"debug"});
  // Every text each of the first three status panels can show, in panel order.
  const std::vector<std::string> panelTexts[] = {
      {"Not Connected", "SimConnect not available", "Connected", "Opened", "FS X Quit"},
      {"Keyb hook OK", "Keyb hook ERR"},
      {"SimConnect.dll Loaded", "SimConnect.dll NOT FOUND"},
  };
  // 96, 120 and 144 DPI are 100 %, 125 % and 150 %.
  for (const UINT dpi : {96u, 120u, 144u}) {
    RECT now;
    GetWindowRect(f.Handle(), &now);
    const UINT old = GetDpiForWindow(f.Handle());
    // Scales the current outer size from the old DPI to the new one, keeping the top left corner:
    // 600 pixels wide at 96 DPI becomes 900 at 144 DPI.
    RECT suggested{now.left, now.top, now.left + MulDiv(now.right - now.left, static_cast<int>(dpi), static_cast<int>(old)),
                   now.top + MulDiv(now.bottom - now.top, static_cast<int>(dpi), static_cast<int>(old))};
    // Both halves of WPARAM carry the new DPI, x and y, as the system sends them.
    SendMessageA(f.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    std::pair<UINT, std::vector<std::string>> cut{dpi, {}};
    // EnumChildWindows visits every descendant, so labels and buttons inside the tab pages are
    // checked too.
    EnumChildWindows(f.Handle(), CollectCutText, reinterpret_cast<LPARAM>(&cut));
    EXPECT_EQ(cut.second, std::vector<std::string>{}) << dpi << " DPI";

    HDC dc = GetDC(f.StatusBar);
    HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(f.StatusBar, WM_GETFONT, 0, 0)));
    int edges[4] = {};
    // SB_GETPARTS fills in the right edge of each of up to four parts.
    SendMessageA(f.StatusBar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges));
    for (int panel = 0; panel < 3; ++panel) {
      RECT rect{};
      SendMessageA(f.StatusBar, SB_GETRECT, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(&rect));
      // A panel's width is its right edge minus the previous panel's edge, or minus 0 for the
      // first; each must be at least 150 scaled pixels.
      EXPECT_GE(edges[panel] - (panel ? edges[panel - 1] : 0), MulDiv(150, static_cast<int>(dpi), 96))
          << dpi << " DPI, panel " << panel;
      for (const std::string& text : panelTexts[panel]) {
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // Each text's width plus 6 scaled pixels of margin must fit in the panel's rectangle.
        EXPECT_LE(size.cx + MulDiv(6, static_cast<int>(dpi), 96), rect.right - rect.left) << dpi << " DPI: " << text;
      }
    }
    SelectObject(dc, old_font);
    ReleaseDC(f.StatusBar, dc);
  }
}

TEST_F(FormTest, ClosingSavesFreesTheObjectsAndDestroysTheWindow) {
  TTavrelForm& f = Open({});
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  HWND window = f.Handle();
  // The hook's state is recorded instead of assumed, so the check after the session notice holds
  // whether or not the hook was set.
  const bool hooked = f.Core().HookSet;
  // The session end saves and leaves the window open, hook and all, in case the session goes on.
  EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_NE(FileText(Ini()).find("Name=New Macro"), std::string::npos);
  EXPECT_EQ(f.Core().HookSet, hooked);
  EXPECT_TRUE(IsWindow(window));
  // The file is removed so the save found after WM_CLOSE can only come from the close.
  DeleteFileA(Ini().c_str());
  SendMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_NE(FileText(Ini()).find("Name=New Macro"), std::string::npos);
  EXPECT_FALSE(f.Core().HookSet);
  // After WM_CLOSE the form keeps no window handle and holds no macros or keyboards.
  EXPECT_EQ(f.Handle(), nullptr);
  EXPECT_TRUE(f.Core().Macros().empty());
  EXPECT_TRUE(f.Core().Keyboards.empty());
}

// A configuration file that cannot be written (here a folder stands where it must go): the
// close asks, keeps the hook while it asks, and the user may try again or close without saving.
TEST_F(FormTest, AFailedSaveAsksAndTheWindowClosesEitherWay) {
  struct Case {
    const char* what;
    std::vector<int> buttons;
    size_t fixedBeforeBox;  // the folder is removed before this box is answered
    bool saved;
  };
  // Retry case: box 0 is retried while the folder still stands and fails again; before box 1 the
  // folder goes, so its retry saves, making two boxes. Cancel case: 99 is never reached and the
  // first box closes without saving.
  const Case cases[] = {
      {"retry, retry once the folder is gone", {IDRETRY}, 1, true},
      {"close without saving", {IDCANCEL}, 99, false},
  };
  for (const Case& c : cases) {
    TTavrelForm& f = Open({});
    SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
    // A folder at the file's path makes every write of the file fail.
    ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr)) << c.what;
    const bool hooked = f.Core().HookSet;
    std::vector<bool> hookedDuringBox;
    // The callback runs on the answering thread, capturing by reference this case's values and the
    // form.
    BoxAnswerer answerer(c.buttons, [&](size_t box) {
      // The window's thread waits in the box; it wrote HookSet before showing it.
      hookedDuringBox.push_back(f.Core().HookSet);
      if (box == c.fixedBeforeBox) RemoveDirectoryA(Ini().c_str());
    });
    HWND window = f.Handle();
    // The close's boxes run modal on the window's thread while the answerer presses their buttons,
    // so SendMessage returns only once the close is over.
    SendMessageA(window, WM_CLOSE, 0, 0);
    const std::vector<std::string> boxes = answerer.Stop();
    EXPECT_FALSE(IsWindow(window)) << c.what;
    // Saved cases end after fixedBeforeBox + 1 boxes, here 2; unsaved ones after exactly one.
    ASSERT_EQ(boxes.size(), c.saved ? c.fixedBeforeBox + 1 : 1u) << c.what;
    for (const std::string& box : boxes) {
      // rfind at 0 tests that the record starts with this title and message.
      EXPECT_EQ(box.rfind("Tavrel for FS|Unable to write to " + Ini(), 0), 0u) << box;
      EXPECT_NE(box.find("Cancel to close without saving"), std::string::npos) << box;
    }
    EXPECT_EQ(hookedDuringBox, std::vector<bool>(boxes.size(), hooked)) << c.what;
    EXPECT_FALSE(f.Core().HookSet) << c.what;
    EXPECT_EQ(FileText(Ini()).find("Name=New Macro") != std::string::npos, c.saved) << c.what;
    // Restores and cleans up before the next case opens a fresh form.
    TearDown();
  }
}

TEST_F(FormTest, TheSessionEndNeverWaitsForAFailedSave) {
  TTavrelForm& f = Open({"debug"});
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));
  const bool hooked = f.Core().HookSet;
  // Ready to cancel, yet no box may appear: the session end must not stop for the user.
  BoxAnswerer answerer({IDCANCEL});
  EXPECT_EQ(SendMessageA(f.Handle(), WM_QUERYENDSESSION, 0, 0), TRUE);
  EXPECT_EQ(answerer.Stop(), std::vector<std::string>{});
  EXPECT_TRUE(IsWindow(f.Handle()));
  EXPECT_EQ(f.Core().HookSet, hooked);
  // The failure goes to the log instead of a box.
  EXPECT_NE(Text(f.Memo).find("Unable to write to " + Ini()), std::string::npos);
}

// A file the program could not make sense of is reported at start and left as it is.
TEST_F(FormTest, AFileThatWasNotReadIsReportedAndKept) {
  // A file with a section but none for keyboards or macros.
  const std::string other = "[Window]\r\nLeft=3\r\n";
  // Started before Open because the box appears while the form is created, and Open returns only
  // after that.
  BoxAnswerer answerer({IDOK});
  TTavrelForm& f = Open({"debug"}, &other);
  const std::vector<std::string> boxes = answerer.Stop();
  ASSERT_EQ(boxes.size(), 1u);
  const std::string message =
      "tavrel.ini could not be read: it holds no keyboard or macro section; it will not be overwritten";
  EXPECT_EQ(boxes[0], "Tavrel for FS|" + message);
  EXPECT_NE(Text(f.Memo).find(message), std::string::npos);
  EXPECT_NE(Text(f.Memo).find("config file: " + Ini()), std::string::npos);
  // A change and a close, which would normally save, leave the file byte for byte as it was.
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  SendMessageA(f.Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form_->Handle(), nullptr);
  EXPECT_EQ(FileText(Ini()), other);
}


// --- the notification area, the start options and the saves while the program runs ---

size_t Count(const std::string& text, const std::string& part) {
  // The search restarts one character past each match, so overlapping occurrences each count.
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Asks the shell itself whether it holds the form's icon: changing an icon that is not there fails.
bool ShellHasIcon(HWND form) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = form;
  // The icon id must match the one the form uses; the tray message below carries the same 1 in
  // WPARAM.
  data.uID = 1;
  data.uFlags = NIF_TIP;
  // Copied bounded by the tip buffer's size.
  lstrcpynA(data.szTip, "Tavrel", sizeof data.szTip);
  return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
}

// The window that holds the task bar button and owns the main window.
HWND TaskBarWindow(HWND form) { return GetWindow(form, GW_OWNER); }

std::wstring RunValue() {
  wchar_t buffer[1024] = {};
  // The byte count leaves room for a terminator after what is read.
  DWORD bytes = sizeof buffer - sizeof buffer[0];
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"Tavrel", RRF_RT_REG_SZ,
                   nullptr, buffer, &bytes) != ERROR_SUCCESS)
    return L"<none>";
  return buffer;
}

void ClickCheckBox(HWND box, bool on) {
  // BM_SETCHECK alone does not notify the parent, so the BN_CLICKED notice a click would send
  // follows.
  SendMessageA(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  Notify(box, BN_CLICKED);
}

TEST_F(FormTest, MinimizingHidesWindowAndTaskBarButtonBehindAnIconThatBringsThemBack) {
  TTavrelForm& f = Open({"debug"});
  HWND window = f.Handle(), button = TaskBarWindow(window);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(IsWindowVisible(window));
  // NIM_MODIFY fails while no icon exists, which is how its absence is seen.
  ASSERT_FALSE(ShellHasIcon(window)) << "no icon while the window shows";

  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  ASSERT_TRUE(f.TrayIconShown()) << Text(f.Memo);
  EXPECT_TRUE(ShellHasIcon(window));
  EXPECT_TRUE(f.InTray());
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(IsWindowVisible(button)) << "the task bar button went with the window";
  // Exactly one "tray icon added" entry in the log so far.
  EXPECT_EQ(Count(Text(f.Memo), "tray icon added"), 1u);

  // Explorer restarted: the icon is added again.
  SendMessageA(window, TTavrelForm::TaskbarCreatedMessage(), 0, 0);
  EXPECT_TRUE(f.TrayIconShown());
  EXPECT_EQ(Count(Text(f.Memo), "tray icon added"), 2u);

  // A click on the icon.
  SendMessageA(window, kTrayIconMessage, 1, WM_LBUTTONUP);
  EXPECT_FALSE(f.InTray());
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(IsWindowVisible(button));
  EXPECT_FALSE(IsIconic(window));
  EXPECT_FALSE(ShellHasIcon(window));

  // Minimized from the task bar button: the same way.
  SendMessageA(button, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(f.InTray());
  EXPECT_FALSE(IsWindowVisible(window));
  // The menu's "Show", then its "Exit", which is the close with its save.
  f.TrayCommand(IDM_TRAY_SHOW);
  EXPECT_TRUE(IsWindowVisible(window));
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  // The file is removed so a save found afterwards can only come from Exit.
  DeleteFileA(Ini().c_str());
  f.TrayCommand(IDM_TRAY_EXIT);
  // Polled rather than checked at once.
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(window); }));
  EXPECT_NE(FileText(Ini()).find("Name=New Macro"), std::string::npos);
  EXPECT_FALSE(ShellHasIcon(window)) << "the icon goes with the window";
}

TEST_F(FormTest, StartsInTheNotificationAreaWhenAskedByArgumentOrOption) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string ini;
    bool hidden, debug;
  };
  // One keyboard section, enough for the file to be read rather than rejected as in the test
  // above.
  const std::string pad = "[Keyboard.0]\r\nName=Pad\r\nSystemID=X\r\n";
  // Argument order does not matter, and the option in the file hides the window as the argument
  // does.
  const Case cases[] = {
      {"no argument, no option", {}, pad, false, false},
      {"-minimized", {"-minimized"}, pad, true, false},
      {"-minimized before debug", {"-minimized", "debug"}, pad, true, true},
      {"debug before -minimized", {"debug", "-minimized"}, pad, true, true},
      {"the option", {"debug"}, pad + "[Options]\r\nStartMinimized=1\r\n", true, true},
      {"the option off", {}, pad + "[Options]\r\nStartWithWindows=0\r\nStartMinimized=0\r\n", false, false},
  };
  for (const Case& c : cases) {
    TTavrelForm& f = Open(c.args, &c.ini);
    EXPECT_EQ(f.InTray(), c.hidden) << c.what;
    EXPECT_EQ(IsWindowVisible(f.Handle()) != FALSE, !c.hidden) << c.what;
    EXPECT_EQ(IsWindowVisible(TaskBarWindow(f.Handle())) != FALSE, !c.hidden) << c.what;
    EXPECT_EQ(ShellHasIcon(f.Handle()), c.hidden) << c.what;
    EXPECT_EQ(f.LoggingOn(), c.debug) << c.what;
    // The check box follows only the file's StartMinimized=1; the "-minimized" argument alone
    // leaves it unchecked.
    EXPECT_EQ(SendMessageA(f.StartMinimizedCB, BM_GETCHECK, 0, 0) == BST_CHECKED,
              c.ini.find("StartMinimized=1") != std::string::npos)
        << c.what;
    // Restores and cleans up before the next case opens its own form.
    TearDown();
  }
}

TEST_F(FormTest, StartWithWindowsWritesAndRemovesTheRunValueAndKeepsTheChoice) {
  // The current value is kept so the registry can be put back as it was at the end.
  const std::wstring before = RunValue();
  TTavrelForm& f = Open({});
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);

  ClickCheckBox(f.StartWithWindowsCB, true);
  // The Run value is this program's quoted path followed by " -minimized".
  EXPECT_EQ(RunValue(), L"\"" + std::wstring(exe) + L"\" -minimized");
  ClickCheckBox(f.StartMinimizedCB, true);
  // The options are saved shortly after, not at once, so the file is polled.
  EXPECT_TRUE(WaitFor([] { return FileText(Ini()).find("[Options]") != std::string::npos; }));
  EXPECT_NE(FileText(Ini()).find("[Options]\r\nStartWithWindows=1\r\nStartMinimized=1\r\n"), std::string::npos)
      << FileText(Ini());

  ClickCheckBox(f.StartWithWindowsCB, false);
  EXPECT_EQ(RunValue(), L"<none>");
  ClickCheckBox(f.StartWithWindowsCB, false);  // removing what is not there is no error
  EXPECT_EQ(SendMessageA(f.StartWithWindowsCB, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_TRUE(WaitFor([] { return FileText(Ini()).find("StartWithWindows=0") != std::string::npos; }))
      << FileText(Ini());

  // A value left by a copy of the program elsewhere is brought up to date at the next start.
  ClickCheckBox(f.StartWithWindowsCB, true);
  // The close saves the file with StartWithWindows=1, which is reused below.
  SendMessageA(f.Handle(), WM_CLOSE, 0, 0);
  HKEY run = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_SET_VALUE,
                          &run),
            ERROR_SUCCESS);
  // A value pointing at a copy of the program in another place.
  const wchar_t moved[] = L"\"C:\\Old place\\Tavrel.exe\" -minimized";
  // sizeof includes the terminating null, which a REG_SZ value should carry.
  RegSetValueExW(run, L"Tavrel", 0, REG_SZ, reinterpret_cast<const BYTE*>(moved), sizeof moved);
  const std::string saved = FileText(Ini());
  // The file is removed so Open writes back exactly the saved content.
  DeleteFileA(Ini().c_str());
  // Open replaces form_, so `f` refers to the destroyed form and the checks below go through
  // form_.
  Open({}, &saved);
  EXPECT_EQ(RunValue(), L"\"" + std::wstring(exe) + L"\" -minimized");
  EXPECT_EQ(SendMessageA(form_->StartWithWindowsCB, BM_GETCHECK, 0, 0), BST_CHECKED);

  if (before == L"<none>") {
    RegDeleteValueW(run, L"Tavrel");
  } else {
    // The size in bytes includes the terminating null.
    RegSetValueExW(run, L"Tavrel", 0, REG_SZ, reinterpret_cast<const BYTE*>(before.c_str()),
                   static_cast<DWORD>((before.size() + 1) * sizeof(wchar_t)));
  }
  RegCloseKey(run);
}

TEST_F(FormTest, EachKindOfChangeIsSavedShortlyWithoutAClose) {
  // One keyboard and one macro, so the new macro becomes [Macro.1].
  const std::string ini = "[Keyboard.0]\r\nName=Pad\r\nSystemID=X\r\n"
                          "[Macro.0]\r\nKeyboard=Pad\r\nName=First\r\nKeyCode=116\r\nAction=SEQ\r\nSequence=a\r\nSCEvent=\r\n";
  TTavrelForm& f = Open({}, &ini);
  HWND window = f.Handle();
  // Polls the file until the text appears or WaitFor gives up.
  auto savedHas = [](const std::string& part) {
    return WaitFor([&] { return FileText(Ini()).find(part) != std::string::npos; });
  };
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  // A new macro is saved with an empty keyboard and the default name.
  EXPECT_TRUE(savedHas("[Macro.1]\r\nKeyboard=\r\nName=New Macro\r\n")) << FileText(Ini());
  SetWindowTextA(f.NameEdit, "Renamed");
  Notify(f.NameEdit, EN_CHANGE);
  EXPECT_TRUE(savedHas("Name=Renamed")) << FileText(Ini());
  SetWindowTextA(f.SequenceEdit, "typed~");
  Notify(f.SequenceEdit, EN_CHANGE);
  EXPECT_TRUE(savedHas("Sequence=typed~")) << FileText(Ini());
  // Both radios are set as the pair would stand after a click, then the click notice is sent.
  SendMessageA(f.SimConnectRB, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(f.KeyboardRB, BM_SETCHECK, BST_UNCHECKED, 0);
  Notify(f.SimConnectRB, BN_CLICKED);
  EXPECT_TRUE(savedHas("Action=SIMC")) << FileText(Ini());
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDA_DELETEMACRO, BN_CLICKED), 0);
  // The deleted macro's section disappears from the file.
  EXPECT_TRUE(WaitFor([] { return FileText(Ini()).find("[Macro.1]") == std::string::npos; })) << FileText(Ini());
  std::string name = "Desk";
  // The new name is passed by reference, since a refused name comes back changed, as the device
  // test shows.
  f.ListView1Edited(0, name);
  EXPECT_TRUE(savedHas("[Keyboard.0]\r\nName=Desk\r\n")) << FileText(Ini());
  // Status panel 3 stays empty while every save works.
  EXPECT_EQ(f.StatusText(3), "");
}

TEST_F(FormTest, ABackgroundSaveThatFailsIsReportedOnceAndTakenBackWhenASaveWorks) {
  TTavrelForm& f = Open({"debug"});
  ASSERT_TRUE(CreateDirectoryA(Ini().c_str(), nullptr));  // a folder where the file must go
  // Ready to answer, yet a background save must never show a box.
  BoxAnswerer answerer({IDOK});
  const std::string failure = "Unable to write to " + Ini();
  SendMessageA(f.Handle(), WM_COMMAND, MAKEWPARAM(IDA_NEWMACRO, BN_CLICKED), 0);
  // The failure appears in status panel 3.
  ASSERT_TRUE(WaitFor([&] { return f.StatusText(3) == failure; })) << f.StatusText(3);
  // Typing on while the disk still fails: tried again, never reported again, never a box.
  for (const char* text : {"a", "ab", "abc"}) {
    SetWindowTextA(f.NameEdit, text);
    Notify(f.NameEdit, EN_CHANGE);
    WaitFor([] { return false; }, 700);  // the window handles its messages for a while
  }
  // The failure is logged once, whatever the number of failed retries.
  EXPECT_EQ(Count(Text(f.Memo), failure), 1u) << Text(f.Memo);
  EXPECT_EQ(answerer.Stop(), std::vector<std::string>{});

  // With the folder gone the next save can succeed.
  ASSERT_TRUE(RemoveDirectoryA(Ini().c_str()));
  SetWindowTextA(f.NameEdit, "abcd");
  Notify(f.NameEdit, EN_CHANGE);
  EXPECT_TRUE(WaitFor([] { return FileText(Ini()).find("Name=abcd") != std::string::npos; }));
  // A save that works clears the status panel.
  EXPECT_TRUE(WaitFor([&] { return f.StatusText(3).empty(); }));
}

// Devices that come and go under the test's hand, in place of the system's device list (which
// under Wine never changes).
class ScriptedDevices : public RawDeviceQueries {
 public:
  // Handle and name of each keyboard to report, in order; the test adds and removes entries
  // between notices.
  std::vector<std::pair<uintptr_t, std::string>> Keyboards;
  // The count always matches Keyboards at the time of the call.
  std::optional<uint32_t> DeviceCount() override { return static_cast<uint32_t>(Keyboards.size()); }
  std::optional<uint32_t> ListDevices(std::vector<RawDeviceEntry>& entries) override {
    // A vector too small for every keyboard gets no entries at all, only an empty result.
    if (entries.size() < Keyboards.size()) return std::nullopt;
    for (std::size_t i = 0; i < Keyboards.size(); ++i) entries[i] = {Keyboards[i].first, 1};
    return static_cast<uint32_t>(Keyboards.size());
  }
  // A linear search by handle; an unknown handle gives no name.
  std::optional<std::string> DeviceName(uintptr_t device) override {
    for (const auto& [handle, name] : Keyboards)
      if (handle == device) return name;
    return std::nullopt;
  }
  // Known devices report type 1, unknown ones nothing.
  std::optional<uint32_t> DeviceInfoType(uintptr_t device) override {
    return DeviceName(device) ? std::optional<uint32_t>(1) : std::nullopt;
  }
};

// Each row as "name|id", the first column and the text of subitem 1.
std::vector<std::string> KeyboardRows(HWND listView) {
  std::vector<std::string> rows;
  const auto n = static_cast<int>(SendMessageA(listView, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char name[256] = {}, id[256] = {};
    LVITEMA item{};
    item.pszText = name;
    item.cchTextMax = sizeof name;
    // iSubItem is 0 from the zero-initialised item, so this reads the first column.
    SendMessageA(listView, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = id;
    SendMessageA(listView, LVM_GETITEMTEXTA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    rows.push_back(std::string(name) + "|" + id);
  }
  return rows;
}

// The text colour the window gives a row of the keyboard list when the list paints it.
COLORREF RowTextColor(TTavrelForm& f, int row) {
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr.hwndFrom = f.ListView1;
  draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(f.ListView1));
  draw.nmcd.hdr.code = static_cast<UINT>(NM_CUSTOMDRAW);
  // At the prepaint stage the form must ask for per-item notices, or no row would ever get its own
  // colour.
  draw.nmcd.dwDrawStage = CDDS_PREPAINT;
  EXPECT_EQ(SendMessageA(f.Handle(), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw)),
            CDRF_NOTIFYITEMDRAW);
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  // Starting from CLR_DEFAULT, an untouched value means the row keeps the list's default colour.
  draw.clrText = CLR_DEFAULT;
  SendMessageA(f.Handle(), WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
  return draw.clrText;
}

// The system's notices of keyboards that come and go, sent to the real window: the list, its
// colours, the macro's colour and the log follow; renames still refuse every name in use.
TEST_F(FormTest, KeyboardsThatComeAndGoFollowTheDeviceNotices) {
  const std::string padId = "\\\\?\\HID#VID_046D&PID_C31C&MI_00#7&2A6D0CC9&0&0000#{X}";
  const std::string ini = "[Keyboard.0]\r\nName=Pad\r\nSystemID=" + padId +
                          "\r\n[Macro.0]\r\nKeyboard=Pad\r\nName=Flaps\r\nKeyCode=116\r\nAction=SEQ\r\n"
                          "Sequence=x\r\nSCEvent=\r\n";
  TTavrelForm& f = Open({"debug"}, &ini);
  std::vector<std::string> rows = KeyboardRows(f.ListView1);
  // The system's own keyboard comes first, then the saved one.
  ASSERT_GE(rows.size(), 2u) << "the system's keyboard, then the saved one";
  // The saved keyboard is the last row.
  const std::size_t padRow = rows.size() - 1;
  EXPECT_EQ(rows[padRow], "Pad|" + padId);
  // Grey while the saved keyboard is absent, default for the system's keyboard.
  EXPECT_EQ(RowTextColor(f, static_cast<int>(padRow)), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(RowTextColor(f, 0), CLR_DEFAULT);
  // Macro 0 uses Pad, so its display follows the keyboard's presence.
  SendMessageA(f.MacrosLB, LB_SETCURSEL, 0, 0);
  Notify(f.MacrosLB, LBN_SELCHANGE);
  EXPECT_EQ(f.NameEditColor, RGB(255, 0, 0));

  // A rename to the absent keyboard's name is refused like any name in use.
  std::string text = "pad";
  f.ListView1Edited(0, text);
  EXPECT_NE(text, "pad");

  ScriptedDevices devices;
  devices.Keyboards.push_back({0x7001, padId});
  // The form uses these queries until reset; resetting to nullptr at the end keeps it from using
  // `devices` after the test.
  f.Core().SetDeviceQueries(&devices);
  // WPARAM says a device arrived, LPARAM carries its handle.
  SendMessageA(f.Handle(), WM_INPUT_DEVICE_CHANGE, GIDC_ARRIVAL, 0x7001);
  // The row count stays the same: the arriving device is matched to the saved Pad row instead of
  // getting a new one.
  EXPECT_EQ(KeyboardRows(f.ListView1).size(), padRow + 1) << "the pad takes its own row";
  EXPECT_EQ(RowTextColor(f, static_cast<int>(padRow)), CLR_DEFAULT);
  EXPECT_EQ(f.NameEditColor, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(Text(f.EditKeyboardName), "Pad");
  // The handle is logged in decimal: 0x7001 is 28673.
  EXPECT_NE(Text(f.Memo).find("Found keyboard again: 28673: " + padId + " (Pad)"), std::string::npos);

  // The same handle removed: the row goes grey and the macro's name red again.
  SendMessageA(f.Handle(), WM_INPUT_DEVICE_CHANGE, GIDC_REMOVAL, 0x7001);
  EXPECT_EQ(RowTextColor(f, static_cast<int>(padRow)), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(f.NameEditColor, RGB(255, 0, 0));
  EXPECT_NE(Text(f.Memo).find("Lost keyboard: 28673: " + padId + " (Pad)"), std::string::npos);

  // Another keyboard arrives: a new row with a name nobody has.
  devices.Keyboards.push_back({0x7002, "\\\\?\\hid#vid_1234&pid_0001#1#{x}"});
  SendMessageA(f.Handle(), WM_INPUT_DEVICE_CHANGE, GIDC_ARRIVAL, 0x7002);
  rows = KeyboardRows(f.ListView1);
  ASSERT_EQ(rows.size(), padRow + 2);
  // The new row's name is "Kbd" followed by its one-based position: with the system keyboard and
  // Pad, padRow is 1 and the new row is Kbd3. Its id is shown in upper case.
  EXPECT_EQ(rows.back(), "Kbd" + std::to_string(padRow + 2) + "|\\\\?\\HID#VID_1234&PID_0001#1#{X}");
  // Returns the form to the system's device list before `devices` goes out of scope.
  f.Core().SetDeviceQueries(nullptr);
}

}  // namespace
