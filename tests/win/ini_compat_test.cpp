// Our INI layer against the Windows profile functions: every value our layer reads from a file
// equals what GetPrivateProfileStringA / GetPrivateProfileIntA read from it, and a file our layer
// writes reads back the same through them. The deliberate differences are listed where they are
// checked (see kDifferences).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model/AsciiText.h"
#include "model/Config.h"
#include "model/IniFile.h"
#include "model/win/Win32FileStore.h"

using namespace std::string_literals;

namespace {

// Deliberate differences, each checked below where it shows:
//  1. Values are read whole; the program used to read them into 2047 characters.
//  2. An integer must be the whole text (blanks around it allowed), decimal within 32 bits or
//     "0x"/"0X" hexadecimal; anything else reads as the default. GetPrivateProfileIntA reads the
//     leading digits (or 0) of any text and knows neither "0X" nor the range.
//  3. A file with a UTF-8 byte-order mark: we skip the mark and keep the bytes; the profile
//     functions turn the UTF-8 into the ANSI code page. Equal for ASCII text.
//  4. A section whose first key has an empty name ("=x") counts as present when it has another
//     key; the profile functions' key list stops at the empty name.

std::string TempFolder() {
  char buffer[MAX_PATH];
  GetTempPathA(MAX_PATH, buffer);
  std::string folder = std::string(buffer) + "tavrel_ini_compat_" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The profile functions cache files by name and time, so every file gets a name of its own.
std::string WriteCaseFile(const std::string& bytes) {
  static int counter = 0;
  static const std::string folder = TempFolder();
  std::string path = folder + "case" + std::to_string(counter++) + ".ini";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return path;
}

std::string ProfileString(const std::string& path, const char* section, const char* key, const char* def,
                          DWORD size = 1 << 20) {
  std::string buffer(size, '\0');
  DWORD n = GetPrivateProfileStringA(section, key, def, buffer.data(), size, path.c_str());
  buffer.resize((section && key) ? n : n + 1);
  return buffer;
}

// A double-NUL-terminated list as the profile functions return it.
std::vector<std::string> ProfileList(const std::string& path, const char* section) {
  std::string raw = ProfileString(path, section, nullptr, "");
  std::vector<std::string> items;
  for (size_t p = 0; p < raw.size() && raw[p] != '\0';) {
    size_t end = raw.find('\0', p);
    items.push_back(raw.substr(p, end - p));
    p = end + 1;
  }
  return items;
}

struct CorpusFile {
  const char* what;
  std::string bytes;
  std::vector<std::string> extraKeys;  // keys the profile functions do not list (no "=", comments)
  bool utf8Mark = false;
};

std::vector<CorpusFile> Corpus() {
  std::string allBytes = "[bytes]\r\n";
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    char key[8];
    snprintf(key, sizeof key, "k%02x", b);
    allBytes += std::string(key) + "=" + char(b) + "v" + char(b) + "\r\n";
    allBytes += std::string(1, char(b)) + std::string(key) + std::string(1, char(b)) + "=x\r\n";
  }
  std::string junk;
  uint32_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245 + 12345;
    junk += static_cast<char>((seed >> 16) & 0xFF);
    if (i % 97 == 0) junk += "\n[Macro.0]\nKeyboard=K\n";
  }
  return {
      {"a saved configuration",
       "[Keyboard.0]\r\nName=Desk\r\nSystemID=\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884B96C3-56EF-11D1-BC8C-00A0C91405DD}\r\n"
       "[Macro.0]\r\nKeyboard=Desk\r\nName=Hello\r\nKeyCode=116\r\nAction=SEQ\r\nSequence=+(hello)~{F1 3}%{TAB}\r\nSCEvent=\r\n",
       {}},
      {"blanks, quotes and empty values",
       "[s]\r\n \t a \x1a= \v b c \f\r\nq1='x y'\r\nq2=\"x\"\r\nq3='x\"\r\nq4='\r\nq5=''\r\nq6=' a '\r\nq7= 'b' \r\nq8='c'd'\r\ne=\r\n",
       {}},
      {"every byte around values and names", allBytes, {}},
      {"section header forms", "[ s ]\na=1\n[t ]\nb=2\n  [u]  \nc=3\n[v]junk\nd=4\n[w\ne=5\n[x]]\nf=6\n[]\ng=7\n", {"[w"}},
      {"keys before any section and an empty section name", "a=1\nb\n[s]\nc=2\n[]\nd=3\n", {"b"}},
      {"duplicates", "[s]\na=1\nA=2\n[t]\nq=1\n[S]\na=3\nb=4\n[s]\nc=5\n", {"b", "c"}},
      {"keys without values, comments, empty names",
       "[s]\nname\nname=x\n;c=5\n=e\n=f\nother\nlast=1\n", {"other", ";c"}},
      {"sections without keys", "[Macro.0]\n[Macro.1]\n\n[Macro.2]\nKeyboard=K\n", {}},
      {"CR-only line ends", "[s]\ra=1\rb=2\r[t]\rc=3", {}},
      {"mixed line ends", "[s]\na=1\rb=2\r\nc=3\n\rd=4\r\r\ne=5", {}},
      {"NUL bytes", "[s\0x]\na\0b=1\0 2\nc=3\n[t]\nz=1\n\0\0\0\n"s, {}},
      {"a very long line", "[s]\na=" + std::string(70000, 'z') + "\nb='" + std::string(3000, 'y') + "'\n", {}},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\r\na=1\r\nb=plain text\r\n", {}, true},
      {"integers",
       "[i]\nk0=12\nk1=-12\nk2=+12\nk3=' 12 '\nk4=12abc\nk5=abc\nk6=0x1A\nk7=0X1A\nk8=-0x10\nk9=0b101\n"
       "k10=010\nk11=2147483647\nk12=2147483648\nk13=-2147483648\nk14=4294967296\nk15=0xFFFFFFFF\n"
       "k16=\nk17=3.5\nk18=-\nk19=0x\nk20='7'\nk21=1 2\n",
       {}},
      {"binary junk", junk, {}},
      {"empty file", "", {}},
  };
}

// Every section and key worth asking about: what either side lists, plus case variants.
void ForEachQuery(const std::string& path, const IniFile& ours, const CorpusFile& c,
                  const std::function<void(const std::string&, const std::string&)>& check) {
  std::set<std::string> sections{"", "nosuch"};
  for (const auto& s : ProfileList(path, nullptr)) sections.insert(s);
  for (const auto& s : ProfileList(path, nullptr)) sections.insert(AsciiUpperCase(s));
  for (const auto& section : sections) {
    std::set<std::string> keys{"nosuch"};
    for (const auto& k : ProfileList(path, section.c_str())) keys.insert(k);
    for (const auto& k : ours.KeyNames(section)) keys.insert(k);
    for (const auto& k : c.extraKeys) keys.insert(k);
    // Letter-case variants of a sample of the keys keep the run short on big files.
    std::set<std::string> variants = keys;
    size_t sampled = 0;
    for (auto k = keys.begin(); k != keys.end() && sampled < 24; ++k, ++sampled) variants.insert(AsciiUpperCase(*k));
    for (const auto& key : variants) check(section, key);
  }
}

void ExpectSameReads(const std::string& path, const IniFile& ours, const CorpusFile& c, const std::string& label) {
  ForEachQuery(path, ours, c, [&](const std::string& section, const std::string& key) {
    const std::string where = label + ": [" + section + "] " + key;
    const std::string mine = ours.ReadString(section, key, "<DEF>");
    EXPECT_EQ(mine, ProfileString(path, section.c_str(), key.c_str(), "<DEF>")) << where;

    // Difference 1: the program's old 2048-character buffer cut long values.
    if (mine.size() > 2047) {
      const std::string cut = ProfileString(path, section.c_str(), key.c_str(), "", 2048);
      EXPECT_EQ(cut.size(), 2047u) << where;
    }

    // Difference 2: only whole numbers are numbers.
    const int32_t profileInt = static_cast<int32_t>(GetPrivateProfileIntA(section.c_str(), key.c_str(), -99, path.c_str()));
    int32_t parsed;
    if (mine != "<DEF>" && IniFile::ParseInteger(mine, parsed)) {
      if (mine.find("0X") == std::string::npos) {
        EXPECT_EQ(ours.ReadInteger(section, key, -99), profileInt) << where;
      }
      EXPECT_EQ(ours.ReadInteger(section, key, -99), parsed) << where;
    } else {
      EXPECT_EQ(ours.ReadInteger(section, key, -99), -99) << where;
    }
  });
  std::set<std::string> sections{"", "nosuch"};
  for (const auto& s : ProfileList(path, nullptr)) sections.insert(s);
  for (const auto& section : sections) {
    const auto listed = ProfileList(path, section.c_str());
    // The list's form (names ended by NUL, the list by an empty name) cannot carry an empty
    // name: whoever reads it sees the names before the first empty one.
    auto names = ours.KeyNames(section);
    names.erase(std::find(names.begin(), names.end(), std::string()), names.end());
    EXPECT_EQ(names, listed) << label << ": keys of [" << section << "]";
    // Difference 4 shows only when the first listed name is empty.
    if (listed.empty() || !listed.front().empty()) {
      EXPECT_EQ(ours.SectionPresent(section), !listed.empty()) << label << ": [" << section << "] present";
    }
  }
}

}  // namespace

TEST(IniCompat, ReadsEqualTheProfileFunctions) {
  for (const auto& c : Corpus()) {
    const std::string path = WriteCaseFile(c.bytes);
    ExpectSameReads(path, IniFile::Parse(c.bytes), c, c.what);
  }
}

TEST(IniCompat, Utf8MarkedFileKeepsItsBytes) {
  // Difference 3: the profile functions read these bytes as UTF-8 and give them in the ANSI code page.
  const std::string bytes = "\xEF\xBB\xBF[s]\r\na=\xC3\xA9t\xC3\xA9\r\n";
  const std::string path = WriteCaseFile(bytes);
  EXPECT_EQ(IniFile::Parse(bytes).ReadString("s", "a", ""), "\xC3\xA9t\xC3\xA9");
  EXPECT_NE(ProfileString(path, "s", "a", ""), "\xC3\xA9t\xC3\xA9");
}

TEST(IniCompat, FilesWeWriteReadTheSameThroughTheProfileFunctions) {
  for (const auto& c : Corpus()) {
    if (c.utf8Mark) continue;  // written without the mark, so the profile functions read it as ANSI
    const IniFile original = IniFile::Parse(c.bytes);
    const std::string written = original.Write();
    const std::string path = WriteCaseFile(written);
    ExpectSameReads(path, IniFile::Parse(written), c, std::string(c.what) + " (rewritten)");
    ForEachQuery(path, original, c, [&](const std::string& section, const std::string& key) {
      EXPECT_EQ(original.ReadString(section, key, "<DEF>"), ProfileString(path, section.c_str(), key.c_str(), "<DEF>"))
          << c.what << " (rewritten): [" << section << "] " << key;
    });
  }
}

TEST(IniCompat, SavedMacrosReadBackExactlyThroughTheProfileFunctions) {
  KeyboardList keyboards;
  keyboards.push_back(std::make_unique<THIDKeyboard>("\\\\?\\HID#VID_845E&PID_0002#0&0000&0&0#{884B96C3}", 2));
  keyboards[0]->Name = "Desk = left";
  MacroList macros;
  const std::string sequences[] = {"hello~", "+(ab)%{F4}^c", "a=b;c", "[x]", ";not a comment", "{{}{}}",
                                   "\xE9\xFC\xA0", std::string(1500, 'q'), "'quoted'", "x  y", " ", "a ", "\t b",
                                   "\"x\"", "''", "\"", "' x \""};
  for (const auto& s : sequences) {
    auto m = std::make_unique<TKeyboardMacro>();
    m->Name = "M " + s.substr(0, 10);
    m->KeyboardName = "Desk = left";
    m->KeyCode = 116;
    m->Action = maSimEvent;
    m->Sequence = s;
    m->SCEvent = "FLAPS_UP";
    macros.push_back(std::move(m));
  }
  const std::string path = WriteCaseFile(BuildConfig(keyboards, macros).Write());
  EXPECT_EQ(ProfileString(path, "Keyboard.0", "Name", ""), "Desk = left");
  EXPECT_EQ(ProfileString(path, "Keyboard.0", "SystemID", ""), keyboards[0]->SystemID);
  for (size_t i = 0; i < macros.size(); ++i) {
    const std::string section = "Macro." + std::to_string(i);
    EXPECT_EQ(ProfileString(path, section.c_str(), "Sequence", ""), sequences[i]) << section;
    EXPECT_EQ(GetPrivateProfileIntA(section.c_str(), "KeyCode", -1, path.c_str()), 116u) << section;
    EXPECT_EQ(ProfileString(path, section.c_str(), "Action", ""), "SIMC") << section;
  }
}

TEST(IniCompat, Utf16FilesReadAsTheProfileFunctionsReadThem) {
  const std::wstring text =
      L"[Macro.0]\r\nKeyboard=Desk\r\nName=Caf\u00e9 \u20ac \u0141\u00f3d\u017a \u65e5\u672c\r\nSequence=' x '\r\nKeyCode=116\r\n"
      L"[Keyboard.0]\r\nName=\u00c5se\r\nSystemID=\\\\?\\HID#X\r\n";
  for (const bool little : {true, false}) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>((c >> 8) & 0xFF);
      bytes += little ? std::string{low, high} : std::string{high, low};
    }
    const std::string path = WriteCaseFile(bytes);
    Win32FileStore files;
    ConfigFileRead read = ReadConfigFile(files, path);
    ASSERT_EQ(read.Result, ConfigFileRead::Read) << little;
    for (const char* section : {"Macro.0", "Keyboard.0"})
      for (const char* key : {"Keyboard", "Name", "Sequence", "KeyCode", "SystemID"})
        EXPECT_EQ(read.File.ReadString(section, key, "<DEF>"), ProfileString(path, section, key, "<DEF>"))
            << (little ? "LE " : "BE ") << section << "/" << key;
    EXPECT_EQ(read.File.ReadString("Macro.0", "Name", "").substr(0, 4), "Caf\xE9");
  }
}

// A folder name outside the ANSI code page: the ANSI functions cannot even name it.
TEST(IniCompat, PathsOutsideTheAnsiCodePageWork) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tavrel_\u0141ukasz_\u65e5_" + std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::string path = WideToUtf8(folder) + "\\tavrel.ini";
  EXPECT_EQ(GetFileAttributesA((WideToAnsiText(folder) + "\\").c_str()), INVALID_FILE_ATTRIBUTES);

  Win32FileStore files;
  EXPECT_FALSE(files.Exists(path));
  IniFile content;
  content.WriteString("Keyboard.0", "Name", "Wide");
  WriteConfigFile(files, path, content);
  EXPECT_NE(GetFileAttributesW((folder + L"\\tavrel.ini").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(files.Exists(path));
  ConfigFileRead read = ReadConfigFile(files, path);
  EXPECT_EQ(read.Result, ConfigFileRead::Read);
  EXPECT_EQ(read.File.ReadString("Keyboard.0", "Name", ""), "Wide");
  content.WriteString("Keyboard.0", "Name", "Again");
  WriteConfigFile(files, path, content);  // the replace, through the wide names too
  EXPECT_EQ(ReadConfigFile(files, path).File.ReadString("Keyboard.0", "Name", ""), "Again");
  EXPECT_TRUE(files.Remove(path));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

namespace {

struct IniSave : ::testing::Test {
  std::string folder = TempFolder();
  std::string path = folder + "save_" + std::to_string(GetTickCount()) + ".ini";
  const std::string oldBytes = "[Keyboard.0]\r\nName=Old\r\nSystemID=X\r\n";
  Win32FileStore files;

  void SetUp() override { ASSERT_TRUE(files.WriteAll(path, oldBytes)); }
  void TearDown() override {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
  }
  static IniFile NewContent() {
    IniFile f;
    f.WriteString("Keyboard.0", "Name", "New");
    return f;
  }
  std::string Bytes(const std::string& file) { return files.ReadAll(file, kConfigSizeLimit).Bytes; }
  void ExpectFailureKeepsOldFile(const std::string& target) {
    try {
      WriteConfigFile(files, target, NewContent());
      ADD_FAILURE() << "no error";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
    }
    EXPECT_EQ(Bytes(path), oldBytes);
    EXPECT_FALSE(files.Exists(target + ".tmp"));
  }
};

}  // namespace

TEST_F(IniSave, ReplacesTheFileAndLeavesNoTemporaryFile) {
  WriteConfigFile(files, path, NewContent());
  EXPECT_EQ(Bytes(path), "[Keyboard.0]\r\nName=New\r\n");
  EXPECT_FALSE(files.Exists(path + ".tmp"));
  WriteConfigFile(files, path, IniFile());
  EXPECT_FALSE(files.Exists(path));
}

TEST_F(IniSave, OverAReadOnlyFileFailsAndKeepsIt) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  ExpectFailureKeepsOldFile(path);
}

TEST_F(IniSave, OverALockedFileFailsAndKeepsIt) {
  HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  ExpectFailureKeepsOldFile(path);
  CloseHandle(lock);
}

TEST_F(IniSave, IntoAMissingFolderFails) {
  const std::string target = folder + "no such folder\\tavrel.ini";
  try {
    WriteConfigFile(files, target, NewContent());
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + target);
  }
}
