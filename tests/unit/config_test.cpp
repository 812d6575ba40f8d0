#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model/Config.h"
#include "model/FileStore.h"
#include "model/IniFile.h"

namespace {

constexpr const char* kDeskId = "\\\\?\\HID#VID_1&PID_2#DESK";
constexpr const char* kPadId = "\\\\?\\HID#VID_3&PID_4#PAD";

// The window's side of loading, kept as plain lists: what it would mirror into its controls.
struct Window {
  KeyboardList Keyboards;
  MacroList Macros;
  std::vector<size_t> Renamed;

  Window() {
    AddKeyboard(kDeskId);
    AddKeyboard(kPadId);
  }
  THIDKeyboard* AddKeyboard(const std::string& id) {
    Keyboards.push_back(std::make_unique<THIDKeyboard>(id, static_cast<uint32_t>(Keyboards.size() + 1)));
    Keyboards.back()->Name = "Kbd" + std::to_string(Keyboards.size());
    return Keyboards.back().get();
  }
  void Load(const std::string& bytes) {
    ConfigLoadActions actions;
    actions.AppendMacro = [this](std::unique_ptr<TKeyboardMacro> m) { Macros.push_back(std::move(m)); };
    actions.KeyboardRenamed = [this](size_t i) { Renamed.push_back(i); };
    actions.RelinkMacros = [this](THIDKeyboard* k) { RelinkMacros(Macros, k); };
    LoadConfig(IniFile::Parse(bytes), Keyboards, actions);
  }
  std::string Save() const { return BuildConfig(Keyboards, Macros).Write(); }
  std::vector<std::string> MacroNames() const {
    std::vector<std::string> names;
    for (const auto& m : Macros) names.push_back(m->Name);
    return names;
  }
};

std::string MacroSection(int n, const std::string& body) { return "[Macro." + std::to_string(n) + "]\r\n" + body; }
const std::string kValidBody = "Keyboard=Desk\r\nKeyCode=116\r\nAction=SEQ\r\n";

}  // namespace

TEST(ConfigLoad, MacroValidityRules) {
  struct Case {
    const char* what;
    std::string body;
    bool loaded;
  };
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
    w.Load(MacroSection(0, c.body + "Name=M\n"));
    EXPECT_EQ(w.Macros.size(), c.loaded ? 1u : 0u) << c.what;
  }
}

TEST(ConfigLoad, ReadsEveryFieldAndLeavesTheUnsavedOnesAtTheirStart) {
  Window w;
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
  EXPECT_EQ(m.SCEventID, -1);
  EXPECT_EQ(m.SimHandle, nullptr);
}

TEST(ConfigLoad, InvalidMacrosAreSkippedAndReadingStopsAtTheFirstGap) {
  Window w;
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
  EXPECT_EQ(w.Keyboards[0]->Name, "Desk");
  EXPECT_EQ(w.Keyboards[1]->Name, "Pad");
  EXPECT_EQ(w.Renamed, (std::vector<size_t>{1, 0}));
  ASSERT_EQ(w.Macros.size(), 1u);
  EXPECT_EQ(w.Macros[0]->Keyboard, w.Keyboards[0].get());
}

TEST(ConfigLoad, MissingNameKeepsTheDefaultAndEmptyNameIsApplied) {
  Window w;
  w.Load(std::string("[Keyboard.0]\nSystemID=") + kDeskId + "\n[Keyboard.1]\nName=\nSystemID=" + kPadId + "\n");
  EXPECT_EQ(w.Keyboards[0]->Name, "Kbd1");
  EXPECT_EQ(w.Keyboards[1]->Name, "");
  EXPECT_EQ(w.Renamed, (std::vector<size_t>{0, 1}));
}

TEST(ConfigLoad, DuplicateSystemIdTheLaterNameWinsAndItsMacrosFollow) {
  Window w;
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
  EXPECT_EQ(w.Save(), std::string("[Keyboard.0]\r\nName=Kbd1\r\nSystemID=") + kDeskId +
                          "\r\n[Keyboard.1]\r\nName=Kbd2\r\nSystemID=" + kPadId +
                          "\r\n[Macro.0]\r\nKeyboard=Kbd2\r\nName=Flaps\r\nKeyCode=117\r\nAction=SIMC\r\n"
                          "Sequence=x\r\nSCEvent=FLAPS_UP\r\n"
                          "[Macro.1]\r\nKeyboard=\r\nName=\r\nKeyCode=0\r\nAction=SEQ\r\nSequence=\r\nSCEvent=\r\n");
}

TEST(ConfigSave, UnattachedKeyboardsMacroComesBackUnchangedAndItsSectionIsDropped) {
  const std::string file = MacroSection(0, "Keyboard=Laptop\r\nName=Far\r\nKeyCode=65\r\nAction=SEQ\r\nSequence=a\r\nSCEvent=\r\n") +
                           "[Keyboard.0]\r\nName=Laptop\r\nSystemID=\\\\?\\HID#GONE\r\n";
  Window w;
  w.Load(file);
  ASSERT_EQ(w.Macros.size(), 1u);
  EXPECT_EQ(w.Macros[0]->Keyboard, nullptr);
  IniFile saved = IniFile::Parse(w.Save());
  EXPECT_EQ(saved.ReadString("Macro.0", "Keyboard", ""), "Laptop");
  EXPECT_EQ(saved.ReadInteger("Macro.0", "KeyCode", -1), 65);
  EXPECT_EQ(saved.ReadString("Macro.0", "Sequence", ""), "a");
  EXPECT_FALSE(saved.SectionPresent("Keyboard.2"));  // only the two attached keyboards
  EXPECT_NE(w.Save().find("Kbd1"), std::string::npos);
  EXPECT_EQ(w.Save().find("GONE"), std::string::npos);
}

TEST(ConfigSave, LongSequencesSurviveASaveAndALoad) {
  Window w;
  auto m = std::make_unique<TKeyboardMacro>();
  m->KeyboardName = "Kbd1";
  m->KeyCode = 1;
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
  std::set<std::string> FailWrite, FailReplace, Unreadable;

  bool Exists(const std::string& path) override { return Files.count(path) > 0; }
  std::optional<std::string> ReadAll(const std::string& path) override {
    if (!Files.count(path) || Unreadable.count(path)) return std::nullopt;
    return Files[path];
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
    if (FailReplace.count(to) || !Files.count(from)) return false;
    Files[to] = Files[from];
    Files.erase(from);
    return true;
  }
  bool Remove(const std::string& path) override { return Files.erase(path) > 0; }
};

const std::string kPath = "C:\\Tavrel\\tavrel.ini";
const std::string kOld = "[Keyboard.0]\r\nName=Old\r\nSystemID=X\r\n";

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
  EXPECT_EQ(files.Files.size(), 1u);
  EXPECT_EQ(files.Files[kPath], "[Keyboard.0]\r\nName=New\r\n");
}

TEST(ConfigFile, AFailedSaveKeepsTheOldBytesAndSaysWhichFile) {
  struct Case {
    const char* what;
    bool failWrite, failReplace;
  };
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
  WriteConfigFile(files, kPath, IniFile());
  EXPECT_TRUE(files.Files.empty());
  WriteConfigFile(files, kPath, IniFile());  // and no file is fine too
  EXPECT_TRUE(files.Files.empty());
}

TEST(ConfigFile, MissingAndUnreadableFiles) {
  FakeFileStore files;
  IniFile ini;
  EXPECT_FALSE(ReadConfigFile(files, kPath, ini));
  files.Files[kPath] = kOld;
  ASSERT_TRUE(ReadConfigFile(files, kPath, ini));
  EXPECT_EQ(ini.ReadString("Keyboard.0", "Name", ""), "Old");
  files.Unreadable.insert(kPath);
  ASSERT_TRUE(ReadConfigFile(files, kPath, ini));
  EXPECT_FALSE(ini.SectionPresent("Keyboard.0"));
}

TEST(ConfigFile, StdFileStoreRoundTripOnDisk) {
  StdFileStore files;
  const std::string path = ::testing::TempDir() + "cf_config_test.ini";
  files.Remove(path);
  WriteConfigFile(files, path, NewContent());
  IniFile ini;
  ASSERT_TRUE(ReadConfigFile(files, path, ini));
  EXPECT_EQ(ini.ReadString("Keyboard.0", "Name", ""), "New");
  EXPECT_FALSE(files.Exists(path + ".tmp"));
  WriteConfigFile(files, path, IniFile());
  EXPECT_FALSE(files.Exists(path));
}
