/*
 * Tests configuration loading and saving: LoadConfig turns a parsed file into macros and keyboard
 * names through ConfigLoadActions callbacks, BuildConfig writes them back, and RelinkMacros ties
 * macros to keyboards by name. The file layer is tested too (WriteConfigFile, LoadConfigFile and
 * SaveConfigFile, ChooseConfigLocation, the options section) over an in-memory FileStore. Window
 * holds the lists a window would mirror and plays the callbacks. Session adds the store and
 * ConfigFileState, so a save depends on what an earlier load found. Many tests compare exact file
 * text, which also pins section order, key order and CRLF line ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/Config.h"
#include "model/FileStore.h"
#include "model/IniFile.h"

namespace {

// System IDs of the two keyboards every Window starts with attached; tests that need a near miss
// change only the letter case of the first.
constexpr const char* kDeskId = "\\\\?\\HID#VID_1&PID_2#DESK";
constexpr const char* kPadId = "\\\\?\\HID#VID_3&PID_4#PAD";

// The window's side of loading, kept as plain lists: what it would mirror into its controls.
struct Window {
  // Owned keyboards in index order; macros point into this list through their Keyboard field.
  KeyboardList Keyboards;
  MacroList Macros;
  // Keyboard sections whose SystemID matched no attached keyboard, as LoadConfig returned them;
  // Save passes them on so they are written again.
  AbsentKeyboardList Absent;
  // Indexes passed to KeyboardRenamed, in call order, so tests can see which sections named which
  // keyboard and in what order.
  std::vector<size_t> Renamed;

  // Desk is index 0 and Pad index 1, named Kbd1 and Kbd2 until a load renames them.
  Window() {
    AddKeyboard(kDeskId);
    AddKeyboard(kPadId);
  }
  THIDKeyboard* AddKeyboard(const std::string& id) {
    // The second argument and the default name both count from the list's size, so the third
    // keyboard added gets 3 and the name Kbd3.
    Keyboards.push_back(std::make_unique<THIDKeyboard>(id, static_cast<uint32_t>(Keyboards.size() + 1)));
    Keyboards.back()->Name = "Kbd" + std::to_string(Keyboards.size());
    return Keyboards.back().get();
  }
  // Loaded macros are appended to Macros, and the relink callback works on the list as filled so
  // far, so a keyboard named during the load can bind macros read before it.
  void Load(const std::string& bytes) {
    ConfigLoadActions actions;
    actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> m) { Macros.push_back(std::move(m)); };
    actions.KeyboardRenamed = [this](size_t i) { Renamed.push_back(i); };
    actions.RelinkMacros = [this](THIDKeyboard* k) { RelinkMacros(Macros, k); };
    Absent = LoadConfig(IniFile::Parse(bytes), Keyboards, actions);
  }
  // With no load, Absent is empty and only the attached keyboards are written.
  std::string Save() const { return BuildConfig(Keyboards, Macros, Absent).Write(); }
  std::vector<std::string> MacroNames() const {
    std::vector<std::string> names;
    for (const auto& m : Macros) names.push_back(m->Name);
    return names;
  }
};

// Only the header gets CRLF; the body keeps the line ends its caller wrote, so tests mix LF and
// CRLF in one file.
std::string MacroSection(int n, const std::string& body) { return "[Macro." + std::to_string(n) + "]\r\n" + body; }
// The smallest body a load keeps: a keyboard name, a key code and a known action. Callers add the
// Name.
const std::string kValidBody = "Keyboard=Desk\r\nKeyCode=116\r\nAction=SEQ\r\n";

}  // namespace

TEST(ConfigLoad, MacroValidityRules) {
  struct Case {
    const char* what;
    std::string body;
    bool loaded;
  };
  // Taken together, a macro is kept only with a non-empty Keyboard, a KeyCode that reads as a
  // whole non-negative number in decimal or with a 0x prefix, and an Action of exactly SEQ or
  // SIMC.
  const Case cases[] = {
      {"valid sequence", kValidBody, true},
      {"valid simulator event", "Keyboard=Desk\nKeyCode=0\nAction=SIMC\n", true},
      {"hexadecimal key code", "Keyboard=Desk\nKeyCode=0x74\nAction=SEQ\n", true},
      {"no keyboard", "KeyCode=116\nAction=SEQ\n", false},
      {"empty keyboard", "Keyboard=\nKeyCode=116\nAction=SEQ\n", false},
      {"no key code", "Keyboard=Desk\nAction=SEQ\n", false},
      {"key code not a number", "Keyboard=Desk\nKeyCode=F5\nAction=SEQ\n", false},
      {"key code with junk", "Keyboard=Desk\nKeyCode=116x\nAction=SEQ\n", false},
      {"negative key code", "Keyboard=Desk\nKeyCode=-1\nAction=SEQ\n", false},
      {"action in other letter case", "Keyboard=Desk\nKeyCode=116\nAction=seq\n", false},
      {"no action", "Keyboard=Desk\nKeyCode=116\n", false},
      {"unknown action", "Keyboard=Desk\nKeyCode=116\nAction=RUN\n", false},
      {"a new macro never given a trigger", "Keyboard=\nName=New Macro\nKeyCode=0\nAction=SEQ\n", false},
  };
  for (const auto& c : cases) {
    Window w;
    // Each case gets a fresh Window and the same Name key after its body, so the cases differ only
    // in the keys listed; a kept macro makes the list one long.
    w.Load(MacroSection(0, c.body + "Name=M\n"));
    EXPECT_EQ(w.Macros.size(), c.loaded ? 1u : 0u) << c.what;
  }
}

TEST(ConfigLoad, ReadsEveryFieldAndLeavesTheUnsavedOnesAtTheirStart) {
  Window w;
  // The keys are in an order unlike the save order, which shows reading goes by key name; the
  // sequence's enclosing single quotes are removed on reading.
  w.Load(MacroSection(0, "SCEvent=FLAPS_UP\r\nSequence='hello~'\r\nAction=SIMC\r\nKeyCode=0x75\r\nName=Flaps\r\nKeyboard=Desk\r\n"));
  ASSERT_EQ(w.Macros.size(), 1u);
  const TKeyboardMacro& m = *w.Macros[0];
  EXPECT_EQ(m.Name, "Flaps");
  EXPECT_EQ(m.Action, maSimEvent);
  EXPECT_EQ(m.Sequence, "hello~");
  EXPECT_EQ(m.SCEvent, "FLAPS_UP");
  EXPECT_EQ(m.KeyboardName, "Desk");
  EXPECT_EQ(m.KeyCode, 0x75);
  EXPECT_EQ(m.Keyboard, nullptr);  // no keyboard section named Desk
  // SCEventID and SimHandle are never read from the file, so they keep the values a new macro
  // starts with.
  EXPECT_EQ(m.SCEventID, -1);
  EXPECT_EQ(m.SimHandle, nullptr);
}

TEST(ConfigLoad, InvalidMacrosAreSkippedAndReadingStopsAtTheFirstGap) {
  Window w;
  // Macro.1 lacks KeyCode and Action, so it is skipped while reading goes on; the keyless Macro.3
  // ends the reading, so Macro.4 is never looked at.
  w.Load(MacroSection(0, kValidBody + "Name=A\n") + MacroSection(1, "Keyboard=Desk\nName=Bad\n") +
         MacroSection(2, kValidBody + "Name=C\n") + "[Macro.3]\r\n" +  // a header without keys is a gap
         MacroSection(4, kValidBody + "Name=E\n"));
  EXPECT_EQ(w.MacroNames(), (std::vector<std::string>{"A", "C"}));
  // Renumbered from 0 at the next save; the invalid one and the one past the gap are gone.
  IniFile saved = IniFile::Parse(w.Save());
  EXPECT_EQ(saved.ReadString("Macro.0", "Name", ""), "A");
  EXPECT_EQ(saved.ReadString("Macro.1", "Name", ""), "C");
  EXPECT_FALSE(saved.SectionPresent("Macro.2"));
}

TEST(ConfigLoad, NoMacroZeroMeansNoMacros) {
  // Three files without a Macro.0 section: an empty one, one starting at Macro.1, and junk bytes
  // built with an explicit length so the embedded NUL stays in.
  for (const std::string& file : {std::string(), MacroSection(1, kValidBody), std::string("\0\xff\xfe junk", 9)}) {
    Window w;
    w.Load(file);
    EXPECT_TRUE(w.Macros.empty());
  }
}

TEST(ConfigLoad, KeyboardSectionsNameKeyboardsByExactSystemId) {
  Window w;
  w.Load(MacroSection(0, kValidBody + "Name=OnDesk\n") +
         "[Keyboard.0]\nName=Pad\nSystemID=" + kPadId + "\n" +
         "[Keyboard.1]\nName=Wrong\nSystemID=\\\\?\\hid#vid_1&pid_2#desk\n" +  // letter case differs
         "[Keyboard.2]\nName=Empty\nSystemID=\n" +
         "[Keyboard.3]\nName=Desk\nSystemID=" + kDeskId + "\n");
  // Keyboard.1 differs from the desk's ID only in letter case and Keyboard.2 has an empty ID, so
  // neither names anything. Pad is named first from Keyboard.0, then Desk from Keyboard.3, which
  // gives the Renamed order {1, 0}.
  EXPECT_EQ(w.Keyboards[0]->Name, "Desk");
  EXPECT_EQ(w.Keyboards[1]->Name, "Pad");
  EXPECT_EQ(w.Renamed, (std::vector<size_t>{1, 0}));
  ASSERT_EQ(w.Macros.size(), 1u);
  // The macro names Desk and binds to keyboard 0 once that keyboard takes the name Desk during the
  // load.
  EXPECT_EQ(w.Macros[0]->Keyboard, w.Keyboards[0].get());
}

TEST(ConfigLoad, MissingNameKeepsTheDefaultAndEmptyNameIsApplied) {
  Window w;
  // Keyboard.0 has no Name key and Keyboard.1 has an empty one. Both sections still report through
  // KeyboardRenamed, but only a present key changes the name.
  w.Load(std::string("[Keyboard.0]\nSystemID=") + kDeskId + "\n[Keyboard.1]\nName=\nSystemID=" + kPadId + "\n");
  EXPECT_EQ(w.Keyboards[0]->Name, "Kbd1");
  EXPECT_EQ(w.Keyboards[1]->Name, "");
  EXPECT_EQ(w.Renamed, (std::vector<size_t>{0, 1}));
}

TEST(ConfigLoad, DuplicateSystemIdTheLaterNameWinsAndItsMacrosFollow) {
  Window w;
  // Both keyboard sections carry the desk's ID, so the desk is named First, then Second. Macro A
  // binds when the name First is set; at the second rename the relink moves A's KeyboardName along
  // and binds B by its name.
  w.Load(MacroSection(0, "Keyboard=First\nKeyCode=1\nAction=SEQ\nName=A\n") +
         MacroSection(1, "Keyboard=Second\nKeyCode=2\nAction=SEQ\nName=B\n") +
         "[Keyboard.0]\nName=First\nSystemID=" + kDeskId + "\n" +
         "[Keyboard.1]\nName=Second\nSystemID=" + kDeskId + "\n");
  THIDKeyboard* desk = w.Keyboards[0].get();
  EXPECT_EQ(desk->Name, "Second");
  // Tied through the earlier name, the first macro follows the keyboard to its later name.
  EXPECT_EQ(w.Macros[0]->Keyboard, desk);
  EXPECT_EQ(w.Macros[0]->KeyboardName, "Second");
  EXPECT_EQ(w.Macros[1]->Keyboard, desk);
}

TEST(ConfigLoad, AttachedKeyboardWithoutSectionTiesNothing) {
  Window w;
  // Kbd1 is the keyboard's starting name, but no Keyboard section set it, and the macro stays
  // unbound.
  w.Load(MacroSection(0, "Keyboard=Kbd1\nKeyCode=1\nAction=SEQ\n"));
  ASSERT_EQ(w.Macros.size(), 1u);
  EXPECT_EQ(w.Macros[0]->Keyboard, nullptr);
}

TEST(ConfigSave, WritesKeyboardsThenMacrosInTheirKeyOrder) {
  Window w;
  auto m = std::make_unique<TKeyboardMacro>();
  m->Name = "Flaps";
  m->Action = maSimEvent;
  m->Sequence = "x";
  m->SCEvent = "FLAPS_UP";
  m->KeyboardName = "Kbd2";
  m->KeyCode = 117;
  w.Macros.push_back(std::move(m));
  w.Macros.push_back(std::make_unique<TKeyboardMacro>());  // a new macro: saved, dropped at the next load
  // Sections come in order: Keyboard sections for the attached keyboards from 0, then macros with
  // keys in the order Keyboard, Name, KeyCode, Action, Sequence, SCEvent. KeyCode is written in
  // decimal.
  EXPECT_EQ(w.Save(), std::string("[Keyboard.0]\r\nName=Kbd1\r\nSystemID=") + kDeskId +
                          "\r\n[Keyboard.1]\r\nName=Kbd2\r\nSystemID=" + kPadId +
                          "\r\n[Macro.0]\r\nKeyboard=Kbd2\r\nName=Flaps\r\nKeyCode=117\r\nAction=SIMC\r\n"
                          "Sequence=x\r\nSCEvent=FLAPS_UP\r\n"
                          "[Macro.1]\r\nKeyboard=\r\nName=\r\nKeyCode=0\r\nAction=SEQ\r\nSequence=\r\nSCEvent=\r\n");
}

TEST(ConfigSave, AbsentKeyboardsKeepTheirSectionsAndTheirMacrosBindAgainOnceAttached) {
  const std::string file =
      MacroSection(0, "Keyboard=Laptop\r\nName=Far\r\nKeyCode=65\r\nAction=SEQ\r\nSequence=a\r\nSCEvent=\r\n") +
      "[Keyboard.0]\r\nName=Laptop\r\nSystemID=\\\\?\\HID#GONE\r\n" +
      "[Keyboard.1]\r\nName=Desk\r\nSystemID=" + kDeskId + "\r\n" +
      "[Keyboard.2]\r\nSystemID=\\\\?\\HID#NONAME\r\n" +      // no Name: stays without one
      "[Keyboard.3]\r\nName=Nobody\r\nSystemID=\r\n" +             // no SystemID: not a keyboard
      "[Keyboard.4]\r\nName= Spaced \r\nSystemID=\\\\?\\HID#gone\r\n";  // IDs match with letter case
  // The desk is renamed, and the sections with IDs GONE, NONAME and gone become three absent
  // keyboards, because IDs match with letter case. The Nobody section is dropped, and the blanks
  // around Spaced are trimmed on reading, as the save shows.
  Window w;
  w.Load(file);
  ASSERT_EQ(w.Macros.size(), 1u);
  // Laptop's keyboard is absent, so the macro stays unbound, yet it is kept and saved.
  EXPECT_EQ(w.Macros[0]->Keyboard, nullptr);
  // The attached keyboards first, then the absent ones in the order they were read.
  EXPECT_EQ(w.Save(), std::string("[Keyboard.0]\r\nName=Desk\r\nSystemID=") + kDeskId +
                          "\r\n[Keyboard.1]\r\nName=Kbd2\r\nSystemID=" + kPadId +
                          "\r\n[Keyboard.2]\r\nName=Laptop\r\nSystemID=\\\\?\\HID#GONE"
                          "\r\n[Keyboard.3]\r\nSystemID=\\\\?\\HID#NONAME"
                          "\r\n[Keyboard.4]\r\nName=Spaced\r\nSystemID=\\\\?\\HID#gone"
                          "\r\n[Macro.0]\r\nKeyboard=Laptop\r\nName=Far\r\nKeyCode=65\r\nAction=SEQ\r\n"
                          "Sequence=a\r\nSCEvent=\r\n");

  // Saved and loaded again without the laptop, the name survives a second time; with the laptop
  // attached, it takes its name back and its macro binds.
  Window without;
  without.Load(w.Save());
  // Loading a save and saving again gives the same text, absent keyboards included.
  EXPECT_EQ(without.Save(), w.Save());
  Window with;
  // A third attached keyboard with the laptop's ID, added before the load, takes its name from the
  // section, which leaves only NONAME and gone absent.
  THIDKeyboard* laptop = with.AddKeyboard("\\\\?\\HID#GONE");
  with.Load(w.Save());
  EXPECT_EQ(laptop->Name, "Laptop");
  ASSERT_EQ(with.Macros.size(), 1u);
  EXPECT_EQ(with.Macros[0]->Keyboard, laptop);
  EXPECT_EQ(with.Absent.size(), 2u);
}

TEST(ConfigSave, EveryValueComesBackExactly) {
  // Values the reading rules (blanks trimmed, one pair of enclosing quotes removed) would change
  // if they were written bare.
  const std::string values[] = {" ", "  ", "a ", " a", "\t", "x\x1a", "'x'", "\"x\"", "\"", "'", "''", "\"\"",
                                "\" x \"", "' \"", "'a'b'", "a\"", "\"a", " 'q' ", "=", "[Macro.9]", ";c", "\xE9 "};
  // Each value goes into every string field and into the keyboard's name at once. After the load,
  // the macro's binding shows that KeyboardName still equals the keyboard's name exactly.
  for (const std::string& value : values) {
    Window w;
    w.Keyboards[0]->Name = value;
    auto m = std::make_unique<TKeyboardMacro>();
    m->Name = value;
    m->Sequence = value;
    m->SCEvent = value;
    m->KeyboardName = value;
    m->KeyCode = 7;
    w.Macros.push_back(std::move(m));
    Window again;
    again.Load(w.Save());
    EXPECT_EQ(again.Keyboards[0]->Name, value) << "[" << value << "]";
    ASSERT_EQ(again.Macros.size(), 1u) << "[" << value << "]";
    const TKeyboardMacro& back = *again.Macros[0];
    EXPECT_EQ(back.Name, value) << "[" << value << "]";
    EXPECT_EQ(back.Sequence, value) << "[" << value << "]";
    EXPECT_EQ(back.SCEvent, value) << "[" << value << "]";
    EXPECT_EQ(back.KeyboardName, value) << "[" << value << "]";
    EXPECT_EQ(back.Keyboard, again.Keyboards[0].get()) << "[" << value << "]";
  }
}

TEST(ConfigSave, ALineBreakInAValueNeverStartsALine) {
  Window w;
  auto m = std::make_unique<TKeyboardMacro>();
  m->KeyboardName = "Kbd1";
  m->KeyCode = 1;
  // Each CR and each LF in a value is written as one space, so CRLF becomes two. The text after
  // them stays inside the same value instead of starting a Macro.1 section.
  m->Sequence = "x\r\n[Macro.1]\r\nKeyboard=Kbd1\nKeyCode=2\rAction=SEQ";
  w.Macros.push_back(std::move(m));
  Window again;
  again.Load(w.Save());
  ASSERT_EQ(again.Macros.size(), 1u);
  EXPECT_EQ(again.Macros[0]->Sequence, "x  [Macro.1]  Keyboard=Kbd1 KeyCode=2 Action=SEQ");
}

TEST(ConfigSave, LongSequencesSurviveASaveAndALoad) {
  Window w;
  auto m = std::make_unique<TKeyboardMacro>();
  m->KeyboardName = "Kbd1";
  m->KeyCode = 1;
  // A value of 5001 characters; the trailing ~ shows its end is not cut off.
  m->Sequence = std::string(5000, 'a') + "~";
  w.Macros.push_back(std::move(m));
  Window again;
  again.Load(w.Save());
  ASSERT_EQ(again.Macros.size(), 1u);
  EXPECT_EQ(again.Macros[0]->Sequence, w.Macros[0]->Sequence);
}

TEST(Relink, IdentityBeforeNameAndNamesMatchExactly) {
  KeyboardList keyboards;
  keyboards.push_back(std::make_unique<THIDKeyboard>("A", 1));
  keyboards.push_back(std::make_unique<THIDKeyboard>("B", 2));
  THIDKeyboard* a = keyboards[0].get();
  THIDKeyboard* b = keyboards[1].get();
  a->Name = "Desk";
  b->Name = "Pad";
  MacroList macros;
  auto add = [&](const std::string& name, THIDKeyboard* tied) {
    macros.push_back(std::make_unique<TKeyboardMacro>());
    macros.back()->KeyboardName = name;
    macros.back()->Keyboard = tied;
    return macros.back().get();
  };
  TKeyboardMacro* tiedToA = add("Old", a);
  TKeyboardMacro* tiedToB = add("Desk", b);
  TKeyboardMacro* loose = add("Desk", nullptr);
  TKeyboardMacro* otherCase = add("desk", nullptr);
  TKeyboardMacro* elsewhere = add("Other", nullptr);

  // Relinking A updates the KeyboardName of macros already tied to A and ties loose macros whose
  // name equals A's exactly. A macro tied to another keyboard keeps its tie.
  RelinkMacros(macros, a);
  EXPECT_EQ(tiedToA->KeyboardName, "Desk");
  EXPECT_EQ(tiedToB->Keyboard, b);  // never moves, although its name now equals A's
  EXPECT_EQ(tiedToB->KeyboardName, "Desk");
  EXPECT_EQ(loose->Keyboard, a);
  EXPECT_EQ(otherCase->Keyboard, nullptr);
  EXPECT_EQ(elsewhere->Keyboard, nullptr);

  RelinkMacros(macros, nullptr);  // nothing happens
  a->Name = "";
  TKeyboardMacro* unnamed = add("", nullptr);
  // After A is renamed to empty, the relink rewrites each macro tied to A, including the one bound
  // by the first relink, to the empty name, while Other still matches nothing.
  RelinkMacros(macros, a);
  EXPECT_EQ(unnamed->Keyboard, a);  // two empty names are equal
  EXPECT_EQ(loose->KeyboardName, "");
  EXPECT_EQ(elsewhere->Keyboard, nullptr);
}

namespace {

// Files in memory, with a switch per operation to make it fail.
class FakeFileStore : public FileStore {
 public:
  std::map<std::string, std::string> Files;
  // Paths whose write, replace or read is made to fail; FailReplace is keyed by the destination
  // path.
  std::set<std::string> FailWrite, FailReplace, Unreadable;

  bool Exists(const std::string& path) override { return Files.count(path) > 0; }
  // A missing or unreadable path gives an Error text and leaves Result as the struct starts it;
  // the size is checked against maxBytes before any bytes are copied.
  FileReadResult ReadAll(const std::string& path, size_t maxBytes) override {
    FileReadResult r;
    if (!Files.count(path) || Unreadable.count(path)) {
      r.Error = "The process cannot access the file because it is being used by another process.\r\n";
    } else if (Files[path].size() > maxBytes) {
      r.Result = FileReadResult::TooLarge;
    } else {
      r.Result = FileReadResult::Read;
      r.Bytes = Files[path];
    }
    return r;
  }
  bool WriteAll(const std::string& path, const std::string& bytes) override {
    if (FailWrite.count(path)) {
      Files[path] = bytes.substr(0, bytes.size() / 2);  // a full disk leaves a partial file
      return false;
    }
    Files[path] = bytes;
    return true;
  }
  bool Replace(const std::string& from, const std::string& to) override {
    // Fails without touching either file when the target is marked or the source is missing;
    // otherwise it moves the source onto the target, so the source path is gone afterwards.
    if (FailReplace.count(to) || !Files.count(from)) return false;
    Files[to] = Files[from];
    Files.erase(from);
    return true;
  }
  bool Remove(const std::string& path) override { return Files.erase(path) > 0; }
  // Conversion goes through the StdFileStore member; the UTF-16 test's expected names depend on
  // its results for non-ASCII text.
  std::string WideToAnsi(std::u16string_view text) override { return Latin1.WideToAnsi(text); }
  StdFileStore Latin1;
};

const std::string kPath = "C:\\Tavrel\\tavrel.ini";
const std::string kOld = "[Keyboard.0]\r\nName=Old\r\nSystemID=X\r\n";

// One key only, so the saved text is exactly one header line and one key line.
IniFile NewContent() {
  IniFile f;
  f.WriteString("Keyboard.0", "Name", "New");
  return f;
}

}  // namespace

TEST(ConfigFile, SaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
  FakeFileStore files;
  files.Files[kPath] = kOld;
  WriteConfigFile(files, kPath, NewContent());
  // The new bytes replace the old ones entirely, SystemID line included, and the .tmp file used on
  // the way is gone, leaving a single file.
  EXPECT_EQ(files.Files.size(), 1u);
  EXPECT_EQ(files.Files[kPath], "[Keyboard.0]\r\nName=New\r\n");
}

TEST(ConfigFile, AFailedSaveKeepsTheOldBytesAndSaysWhichFile) {
  struct Case {
    const char* what;
    bool failWrite, failReplace;
  };
  // Either the write of the .tmp file fails after leaving half a file, or the final replace of the
  // target fails. The old bytes survive, the temporary file is removed, and the exception names
  // the target path.
  for (const Case c : {Case{"disk full or folder read-only", true, false}, Case{"file locked", false, true}}) {
    FakeFileStore files;
    files.Files[kPath] = kOld;
    if (c.failWrite) files.FailWrite.insert(kPath + ".tmp");
    if (c.failReplace) files.FailReplace.insert(kPath);
    try {
      WriteConfigFile(files, kPath, NewContent());
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EIniFileException& e) {
      EXPECT_STREQ(e.what(), "Unable to write to C:\\Tavrel\\tavrel.ini") << c.what;
    }
    EXPECT_EQ(files.Files[kPath], kOld) << c.what;
    EXPECT_EQ(files.Files.size(), 1u) << c.what << ": temporary file left behind";
  }
}

TEST(ConfigFile, NothingToWriteRemovesTheFile) {
  FakeFileStore files;
  files.Files[kPath] = kOld;
  // An empty IniFile means nothing to keep, so the file is removed rather than written empty; a
  // second call with no file to remove does not throw.
  WriteConfigFile(files, kPath, IniFile());
  EXPECT_TRUE(files.Files.empty());
  WriteConfigFile(files, kPath, IniFile());  // and no file is fine too
  EXPECT_TRUE(files.Files.empty());
}

// The window's load and save at close, through the store.
struct Session {
  FakeFileStore Files;
  ConfigFileState State;
  Window W;
  // Reads and writes the same path. LoadConfigFile fills State with the problem text, the options
  // and whether a later save may write.
  ConfigFileRead::Outcome Load() {
    State.Location = {kPath, kPath};
    ConfigLoadActions actions;
    actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> m) { W.Macros.push_back(std::move(m)); };
    actions.KeyboardRenamed = [](size_t) {};
    actions.RelinkMacros = [this](THIDKeyboard* k) { RelinkMacros(W.Macros, k); };
    return LoadConfigFile(Files, State, W.Keyboards, actions);
  }
  // Writes only when the last load allowed it; otherwise it returns false and leaves the file as
  // it was.
  bool Save() { return SaveConfigFile(Files, State, W.Keyboards, W.Macros); }
};

// One valid macro with a distinct name, so tests can see whether it survived.
const std::string kMacroFile = MacroSection(0, kValidBody + "Name=Keep me\r\n");

TEST(ConfigFile, AFileThatWasNotReadIsNeverOverwritten) {
  struct Case {
    const char* what;
    std::string bytes;
    bool unreadable;
    std::string problem;
  };
  // kConfigSizeLimit semicolons after the macro put the file over the limit, whatever the macro's
  // size.
  const std::string tooLarge = kMacroFile + std::string(kConfigSizeLimit, ';');
  // A file is refused when it cannot be opened, is over the limit, or holds no Keyboard or Macro
  // section. That last rule covers junk, UTF-16 without a byte order mark, another program's
  // settings and comment-only files; each refusal carries its own problem text.
  const Case cases[] = {
      {"held open by another program", kMacroFile, true,
       "The process cannot access the file because it is being used by another process"},
      {"larger than the limit", tooLarge, false, "it is larger than 16 MiB"},
      {"binary junk", std::string("\x01\x02\0\xff[\x80]\n\x90=\x91", 11), false, "it holds no keyboard or macro section"},
      {"UTF-16 without its mark", std::string("[\0M\0a\0c\0r\0o\0.\0" "0\0]\0\r\0\n\0K\0=\0v\0", 28), false,
       "it holds no keyboard or macro section"},
      {"another program's settings", "[Window]\nLeft=3\n", false, "it holds no keyboard or macro section"},
      {"notes only", "; my macros are elsewhere\n", false, "it holds no keyboard or macro section"},
  };
  for (const Case& c : cases) {
    Session s;
    s.Files.Files[kPath] = c.bytes;
    if (c.unreadable) s.Files.Unreadable.insert(kPath);
    EXPECT_EQ(s.Load(), ConfigFileRead::NotRead) << c.what;
    EXPECT_EQ(s.State.NotReadProblem, c.problem) << c.what;
    EXPECT_TRUE(s.W.Macros.empty()) << c.what;
    // The user makes a macro during the run; the close still leaves the file alone.
    s.W.Macros.push_back(std::make_unique<TKeyboardMacro>());
    s.Files.Unreadable.clear();
    EXPECT_FALSE(s.Save()) << c.what;
    EXPECT_TRUE(s.Files.Files[kPath] == c.bytes) << c.what;
    EXPECT_EQ(s.Files.Files.size(), 1u) << c.what;
  }
  // The message puts the file's name before the problem text and adds that the file will not be
  // overwritten.
  EXPECT_EQ(ConfigNotReadMessage("it is larger than 16 MiB"),
            "tavrel.ini could not be read: it is larger than 16 MiB; it will not be overwritten");
}

TEST(ConfigFile, FilesWithNothingToLoseAreReadAndSaved) {
  // Files with no content to lose are read and then saved: empty, blank lines, headers without
  // keys, macros starting at Macro.1, and a valid file with trailing comments. Each save writes
  // the attached keyboards.
  for (const std::string& bytes : {std::string(), std::string("\r\n \r\n"), std::string("[Macro.0]\n[Keyboard.0]\n"),
                                   MacroSection(1, kValidBody), kMacroFile + std::string(1000, ';')}) {
    Session s;
    s.Files.Files[kPath] = bytes;
    EXPECT_EQ(s.Load(), ConfigFileRead::Read) << bytes;
    EXPECT_TRUE(s.Save()) << bytes;
    EXPECT_NE(s.Files.Files[kPath].find("[Keyboard.0]"), std::string::npos) << bytes;
  }
  Session none;
  // A missing file is its own outcome, and a save after it creates the file.
  EXPECT_EQ(none.Load(), ConfigFileRead::NoFile);
  EXPECT_TRUE(none.Save());
  EXPECT_EQ(none.Files.Files.count(kPath), 1u);
  // Before any load there is nothing the save may assume about the file.
  Session early;
  early.Files.Files[kPath] = kMacroFile;
  // Session's State starts without a load, so the save refuses and the file keeps its bytes.
  EXPECT_FALSE(early.Save());
  EXPECT_EQ(early.Files.Files[kPath], kMacroFile);
}

TEST(ConfigFile, Utf16FilesReadInTheAnsiCodePage) {
  // Puts the byte order mark first, then each 16-bit unit as two bytes in the chosen order; the
  // emoji is a surrogate pair, so it takes two units.
  auto utf16 = [](const std::u16string& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
  };
  // é, Ł and an emoji give three outcomes in a one-byte code page, and the expected name shows the
  // emoji's two units become a single ?.
  const std::u16string text = u"[Macro.0]\r\nKeyboard=Desk\r\nKeyCode=116\r\nAction=SEQ\r\nName=Caf\u00e9 \u0141\U0001F600.\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"little-endian", utf16(text, true)},
      {"big-endian", utf16(text, false)},
      {"little-endian with an odd last byte", utf16(text, true) + "\x41"},
  };
  for (const Case& c : cases) {
    Session s;
    s.Files.Files[kPath] = c.bytes;
    ASSERT_EQ(s.Load(), ConfigFileRead::Read) << c.what;
    ASSERT_EQ(s.W.Macros.size(), 1u) << c.what;
    // Latin-1 is the fake's code page: é has a place in it, Ł and the emoji do not.
    EXPECT_EQ(s.W.Macros[0]->Name, "Caf\xE9 ??.") << c.what;
    EXPECT_EQ(s.W.Macros[0]->KeyCode, 116) << c.what;
  }
}

TEST(ConfigFile, TheProgramFolderUnlessItCannotBeWritten) {
  const std::string beside = "C:\\Program Files\\Tavrel\\tavrel.ini";
  const std::string user = "C:\\Users\\U\\AppData\\Local\\Tavrel\\tavrel.ini";
  struct Case {
    const char* what;
    bool writable, besideExists, userExists;
    std::string read, write;
  };
  // With a writable folder both paths are beside the program. Otherwise writing goes to the user's
  // folder, and reading does too once a copy exists there; before that it reads beside the
  // program, even when no file exists.
  const Case cases[] = {
      {"writable folder", true, true, true, beside, beside},
      {"read-only folder, first run there", false, true, false, beside, user},
      {"read-only folder, own copy made", false, true, true, user, user},
      {"read-only folder, no file at all", false, false, false, beside, user},
  };
  for (const Case& c : cases) {
    FakeFileStore files;
    if (c.besideExists) files.Files[beside] = kOld;
    if (c.userExists) files.Files[user] = kOld;
    const ConfigLocation where = ChooseConfigLocation(c.writable, beside, user, files);
    EXPECT_EQ(where.ReadPath, c.read) << c.what;
    EXPECT_EQ(where.WritePath, c.write) << c.what;
  }
}

TEST(ConfigFile, StdFileStoreRoundTripOnDisk) {
  StdFileStore files;
  const std::string path = ::testing::TempDir() + "cf_config_test.ini";
  // Uses the real file system; removing the file first keeps a leftover from an earlier run from
  // affecting the result.
  files.Remove(path);
  WriteConfigFile(files, path, NewContent());
  ConfigFileRead read = ReadConfigFile(files, path);
  ASSERT_EQ(read.Result, ConfigFileRead::Read);
  EXPECT_EQ(read.File.ReadString("Keyboard.0", "Name", ""), "New");
  // A 10-byte limit is below the written file's size, so the same file reads as TooLarge; a
  // missing path reads as Failed.
  EXPECT_EQ(files.ReadAll(path, 10).Result, FileReadResult::TooLarge);
  EXPECT_EQ(files.ReadAll(path + ".none", 10).Result, FileReadResult::Failed);
  EXPECT_FALSE(files.Exists(path + ".tmp"));
  WriteConfigFile(files, path, IniFile());
  EXPECT_FALSE(files.Exists(path));
}

TEST(ConfigOptions, EachOptionRoundTripsThroughTheFileBesideKeyboardsAndMacros) {
  // All four combinations of the two options.
  const ConfigOptions cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const ConfigOptions& options : cases) {
    Session first;
    first.Files.Files[kPath] = kMacroFile;
    ASSERT_EQ(first.Load(), ConfigFileRead::Read);
    // Set after the load, as during a run; the save writes them together with the keyboards and
    // the macro.
    first.State.Options = options;
    ASSERT_TRUE(first.Save());

    Session next;
    next.Files.Files[kPath] = first.Files.Files[kPath];
    ASSERT_EQ(next.Load(), ConfigFileRead::Read);
    const std::string what = std::to_string(options.StartWithWindows) + std::to_string(options.StartMinimized);
    EXPECT_EQ(next.State.Options.StartWithWindows, options.StartWithWindows) << what;
    EXPECT_EQ(next.State.Options.StartMinimized, options.StartMinimized) << what;
    EXPECT_EQ(next.W.MacroNames(), std::vector<std::string>{"Keep me"}) << what;
  }
}

TEST(ConfigOptions, FilesWithoutTheSectionReadAsBeforeAndAreWrittenAsBefore) {
  // A file of an older version: every option off, and saved again byte for byte as it saves.
  Session old;
  old.Files.Files[kPath] = kMacroFile;
  ASSERT_EQ(old.Load(), ConfigFileRead::Read);
  EXPECT_EQ(old.State.Options, ConfigOptions{});
  ASSERT_TRUE(old.Save());
  // With every option off, the saved text equals BuildConfig's output without any absent list, so
  // no options section is added.
  EXPECT_EQ(old.Files.Files[kPath], BuildConfig(old.W.Keyboards, old.W.Macros).Write());

  // The section as a user might edit it: any letter case, numbers other than 1, other keys.
  const IniFile edited = IniFile::Parse("[OPTIONS]\nstartwithwindows=2\nStartMinimized=0\nColour=blue\n");
  EXPECT_EQ(ReadOptions(edited), (ConfigOptions{true, false}));
  EXPECT_EQ(ReadOptions(IniFile::Parse("[Options]\nStartWithWindows=yes\nStartMinimized=0x1\n")),
            (ConfigOptions{false, true}));
}

TEST(ConfigOptions, AFileHoldingOnlyOptionsIsOursToReadAndSave) {
  // Set on a machine with no keyboard named and no macro yet: the file holds the options alone.
  Session session;
  // No attached keyboards and no macros, so only the options are left to save.
  session.W.Keyboards.clear();
  session.Files.Files[kPath] = "[Options]\r\nStartWithWindows=1\r\nStartMinimized=0\r\n";
  ASSERT_EQ(session.Load(), ConfigFileRead::Read);
  // A file holding only an Options section counts as readable and writable.
  EXPECT_TRUE(session.State.MayWrite);
  EXPECT_TRUE(session.State.Options.StartWithWindows);
  session.State.Options.StartWithWindows = false;
  // With the only option turned off there is nothing to keep, so the save removes the file.
  ASSERT_TRUE(session.Save());
  EXPECT_EQ(session.Files.Files.count(kPath), 0u) << "nothing left to keep: no file, as before";
}
