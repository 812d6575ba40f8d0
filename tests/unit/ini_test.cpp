/*
 * Checks IniFile against the behaviour of the profile functions. Parse turns file text into
 * sections and keys, and ReadString, ReadInteger, SectionPresent, KeyNames, SectionNames and
 * HasValue look them up. WriteString, WriteInteger and Write build the text back with CRLF line
 * ends. Section and key names match case-blind, and the first of any duplicates wins. The write
 * tests feed Write's output back into Parse to show that what reads back matches what was stored.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/IniFile.h"

using namespace std::string_literals;

namespace {

struct ReadCase {
  const char* what;
  std::string file;
  std::string section, key;
  std::string want;  // "<DEF>" is the default passed in
};

}  // namespace

// Each row was checked against the profile functions (see the compatibility test under Wine).
TEST(IniRead, ValuesReadAsTheProfileFunctionsReadThem) {
  // Blanks trimmed around names include tab, vertical tab, form feed and 0x1A. A line without '='
  // reads as missing but still hides a later line of the same name. Rows containing NUL use
  // std::string literals so the NUL reaches Parse.
  const ReadCase cases[] = {
      {"plain", "[s]\r\na=1\r\n", "s", "a", "1"},
      {"section name case-blind", "[Macro.0]\na=1\n", "mACRO.0", "a", "1"},
      {"key name case-blind", "[s]\nKeyCode=1\n", "s", "keycode", "1"},
      {"blanks around name and value", "[s]\n \t a \x1a= \v b c \f\n", "s", "a", "b c"},
      {"blanks around the section name", "  [ s ]  \na=1\n", "s", "a", "1"},
      {"section name runs to the last bracket", "[x]]\na=1\n", "x]", "a", "1"},
      {"junk after the bracket", "[v]junk\na=1\n", "v", "a", "1"},
      {"no closing bracket is a key line", "[s]\n[w\na=1\n", "s", "a", "1"},
      {"empty value is not the default", "[s]\na=\n", "s", "a", ""},
      {"missing key", "[s]\na=1\n", "s", "b", "<DEF>"},
      {"missing section", "[s]\na=1\n", "t", "a", "<DEF>"},
      {"key without = reads as missing", "[s]\na\n", "s", "a", "<DEF>"},
      {"key without = hides a later one", "[s]\na\na=1\n", "s", "a", "<DEF>"},
      {"first of duplicate keys wins", "[s]\na=1\nA=2\n", "s", "a", "1"},
      {"only the first of duplicate sections counts", "[s]\na=1\n[S]\nb=2\n", "s", "b", "<DEF>"},
      {"keys before any section", "a=1\n[s]\nb=2\n", "", "a", "1"},
      {"a later [] does not replace the unnamed first section", "a=1\n[]\nc=3\n", "", "c", "<DEF>"},
      {"comment lines are keys of their own", "[s]\n;c=5\n", "s", ";c", "5"},
      {"empty key name", "[s]\n=e\n", "s", "", "e"},
      {"single quotes", "[s]\na='x y'\n", "s", "a", "x y"},
      {"double quotes", "[s]\na=\"x\"\n", "s", "a", "x"},
      {"quotes keep inner blanks", "[s]\na=' a '\n", "s", "a", " a "},
      {"unmatched quotes stay", "[s]\na='x\"\n", "s", "a", "'x\""},
      {"a lone quote stays", "[s]\na='\n", "s", "a", "'"},
      {"two quotes give empty", "[s]\na=''\n", "s", "a", ""},
      {"only the outer pair goes", "[s]\na='c'd'\n", "s", "a", "c'd"},
      {"CR-only line ends", "[s]\ra=1\rb=2\r", "s", "b", "2"},
      {"mixed line ends", "[s]\na=1\rb=2\nc=3\r\nd=4", "s", "d", "4"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[s]\na=1\n", "s", "a", "1"},
      {"byte-order mark only at the start", "[s]\na=\xEF\xBB\xBFx\n", "s", "a", "\xEF\xBB\xBFx"},
      {"NUL ends a value", "[s]\na=1\0 2\n"s, "s", "a", "1"},
      {"NUL ends a key name", "[s]\na\0b=1\n"s, "s", "a", "1"},
      {"NUL ends a section name", "[s\0x]\na=1\n"s, "s", "a", "1"},
      {"high bytes kept", "[s]\na=\xE9\xA0\x85\n", "s", "a", "\xE9\xA0\x85"},
      {"no file content", "", "s", "a", "<DEF>"},
  };
  for (const auto& c : cases) {
    IniFile ini = IniFile::Parse(c.file);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<DEF>"), c.want) << c.what;
  }
}

// A 100000-byte value, bare or quoted, comes back whole and is not cut to some length.
TEST(IniRead, ValuesAreReadWholeWhateverTheirLength) {
  const std::string longValue(100000, 'z');
  IniFile ini = IniFile::Parse("[s]\r\na=" + longValue + "\r\nb='" + longValue + "'\r\n");
  EXPECT_EQ(ini.ReadString("s", "a", ""), longValue);
  EXPECT_EQ(ini.ReadString("s", "b", ""), longValue);
}

// The default is trimmed like a file value: trailing blanks and one pair of outer quotes go, and
// leading blanks stay. A default of blanks alone reads as a single blank.
TEST(IniRead, DefaultsAreTreatedAsTheProfileFunctionsTreatThem) {
  IniFile ini;
  EXPECT_EQ(ini.ReadString("s", "a", "ab  "), "ab");
  EXPECT_EQ(ini.ReadString("s", "a", "'ab'"), "ab");
  EXPECT_EQ(ini.ReadString("s", "a", "   "), " ");
  EXPECT_EQ(ini.ReadString("s", "a", "  x"), "  x");
  EXPECT_EQ(ini.ReadString("s", "a", ""), "");
}

TEST(IniRead, IntegersNeedTheWholeTextToBeANumber) {
  struct Case {
    const char* text;
    int32_t want;
  };
  // The unquoted text may have blanks around the number, but otherwise it must be a sign and then
  // decimal digits or a 0x/0X hex number. 010 is decimal 10, and hex up to 0xFFFFFFFF wraps into
  // 32 bits (giving -1). Decimal past INT32_MAX or any leftover character gives the default.
  const Case cases[] = {
      {"12", 12}, {"-12", -12}, {"+12", 12}, {"'  8'", 8}, {"' 8 '", 8}, {"0x1A", 26}, {"0X1a", 26},
      {"-0x10", -16}, {"010", 10}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"0xFFFFFFFF", -1}, {"0x7fffffff", INT32_MAX},
      // not a number: the default
      {"", -99}, {"abc", -99}, {"12abc", -99}, {"3.5", -99}, {"1e3", -99}, {"--1", -99}, {"-", -99},
      {"0x", -99}, {"0xg", -99}, {"0b101", -99}, {"2147483648", -99}, {"4294967296", -99},
      {"0x100000000", -99}, {"1 2", -99},
  };
  for (const auto& c : cases) {
    IniFile ini = IniFile::Parse("[i]\nk="s + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("i", "k", -99), c.want) << "'" << c.text << "'";
  }
  // With no file, or a key written without '=', ReadInteger also returns the default.
  EXPECT_EQ(IniFile().ReadInteger("i", "k", -1), -1);
  EXPECT_EQ(IniFile::Parse("[i]\nk\n").ReadInteger("i", "k", 7), 7);
}

TEST(IniSections, PresentMeansAtLeastOneKeyWithAValue) {
  struct Case {
    const char* file;
    bool present;
  };
  // The section needs a key with a value, and that key must sit in the first section of the name.
  // Names starting with ';' and empty names do not count, although ReadString still finds both.
  const Case cases[] = {
      {"[s]\na=1\n", true},
      {"[S]\na=\n", true},
      {"[s]\n", false},
      {"[s]\n[t]\na=1\n", false},
      {"[s]\nlonely\n", false},
      {"[s]\n;comment=1\n", false},
      {"[s]\n=nameless\n", false},
      {"[s]\n\n[s]\na=1\n", false},  // only the first section of a name counts
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IniFile::Parse(c.file).SectionPresent("s"), c.present) << c.file;
}

TEST(IniSections, KeyNamesListAsTheProfileFunctionsListThem) {
  IniFile ini = IniFile::Parse("[s]\nname\nname=x\n;c=5\n=e\n=f\nother\nlast=1\n");
  // name is listed once, at its first line, although that line lacks '='. other is left out
  // because no line of it has '=', ;c is left out, and the two empty names give one entry.
  EXPECT_EQ(ini.KeyNames("s"), (std::vector<std::string>{"name", "", "last"}));
}

TEST(IniWrite, KeysAndSectionsAreAppendedInOrder) {
  IniFile ini;
  ini.WriteString("B", "k", "1");
  ini.WriteString("A", "k", "2");
  ini.WriteString("b", "K", "3");  // replaces, case-blind
  ini.WriteString("B", "j", "4");
  ini.WriteInteger("A", "n", -5);
  // The output keeps the spelling first used for section B and key k. Each section's keys stay in
  // the order they were first written.
  EXPECT_EQ(ini.Write(), "[B]\r\nk=3\r\nj=4\r\n[A]\r\nk=2\r\nn=-5\r\n");
}

TEST(IniWrite, NothingToWriteGivesNoBytes) {
  EXPECT_TRUE(IniFile().Empty());
  EXPECT_EQ(IniFile().Write(), "");
  // Sections without keys are not written, so a file of bare headers writes as nothing.
  EXPECT_TRUE(IniFile::Parse("[a]\n[b]\n").Empty());
  EXPECT_EQ(IniFile::Parse("[a]\n[b]\n").Write(), "");
}

TEST(IniWrite, AParsedFileWrittenBackReadsTheSame) {
  const std::string awkward =
      "pre=1\r\nlonely\r\n[s]\r\n a = 'x' \r\nA=2\r\n;c=3\r\n=e\r\n[]\r\nz=9\r\n[S]\r\nb=4\r\n[t]]\rq\"=\"\"\n"s +
      "n\0ul=v\0w\n[ u ]\x1a\n\xEF\xBB\xBFk=\xFF\n"s;
  // Found by fuzzing: blanks before a NUL, a name cut to nothing, a mark-like first key name.
  const std::string cut = "\xEF\xBB\xBF\xEF\xBB\xBFk=1\nk \0x=v \0w\n\0\n\0=n\n[s \0]\na=1\n"s;
  // Only what reads back is compared, not the bytes. A second write must equal the first, so
  // writing is stable after one pass.
  for (const std::string& text : {awkward, cut}) {
    IniFile first = IniFile::Parse(text);
    IniFile second = IniFile::Parse(first.Write());
    for (const char* section : {"", "s", "S", "t]", "u", "s ", "nosuch"}) {
      EXPECT_EQ(second.SectionPresent(section), first.SectionPresent(section)) << section;
      EXPECT_EQ(second.KeyNames(section), first.KeyNames(section)) << section;
      for (const char* key : {"pre", "lonely", "a", ";c", "", "z", "b", "q\"", "n", "\xEF\xBB\xBFk", "k", "k ", "none"})
        EXPECT_EQ(second.ReadString(section, key, "<DEF>"), first.ReadString(section, key, "<DEF>"))
            << section << "/" << key;
    }
    EXPECT_EQ(second.Write(), first.Write());
  }
}

TEST(IniWrite, ValuesReadingWouldChangeAreQuotedAndComeBackExactly) {
  struct Case {
    std::string value, line;  // the line as written
  };
  // Quotes are added only when reading would otherwise change the value, as with outer blanks or a
  // value already wrapped in matching quotes. A lone or unmatched quote stays bare because reading
  // keeps it. In "x\r\ny" each line-break byte becomes a blank, giving "x  y".
  const Case cases[] = {
      {"plain", "k=plain"},
      {"", "k="},
      {" ", "k=\" \""},
      {"a ", "k=\"a \""},
      {"\ta", "k=\"\ta\""},
      {"'x'", "k=\"'x'\""},
      {"\"x\"", "k=\"\"x\"\""},
      {"''", "k=\"''\""},
      {"'", "k='"},
      {"'x\"", "k='x\""},
      {"a'b'", "k=a'b'"},
      {"x\r\ny", "k=x  y"},
      {"\n", "k=\" \""},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.WriteString("s", "k", c.value);
    EXPECT_EQ(ini.Write(), "[s]\r\n" + c.line + "\r\n") << c.value;
    // CR and LF read back as blanks, both from the object itself and from its written text.
    std::string expected = c.value;
    for (char& ch : expected)
      if (ch == '\r' || ch == '\n') ch = ' ';
    EXPECT_EQ(ini.ReadString("s", "k", "<DEF>"), expected) << c.value;
    EXPECT_EQ(IniFile::Parse(ini.Write()).ReadString("s", "k", "<DEF>"), expected) << c.value;
  }
}

TEST(IniSections, NamesInFileOrderAndWhetherAKeyHasAValue) {
  IniFile ini = IniFile::Parse("top=1\n[b]\nk=\n[A]\nlonely\n[B]\nx=1\n[]\n");
  // Names come in file order with their first spelling. The keys above the first header do not put
  // "" first; it appears where [] stands, and the second [B] adds nothing.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"b", "A", ""}));
  EXPECT_TRUE(ini.HasValue("B", "K"));  // empty, yet a value
  EXPECT_FALSE(ini.HasValue("a", "lonely"));
  EXPECT_FALSE(ini.HasValue("b", "x"));  // the later [B] is never looked at
  EXPECT_FALSE(ini.HasValue("none", "k"));
}
