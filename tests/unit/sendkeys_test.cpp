#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeKeyboard.h"
#include "sendkeys/KeyNameTable.h"
#include "sendkeys/KeystrokeSynthesis.h"
#include "sendkeys/RepeatCount.h"
#include "sendkeys/SendKeys.h"

namespace {

// Renders what the keyboard saw as "Name/flags" per event and "[text]" per message box, in the
// order they happened, so a whole stream reads (and fails) as one line.
std::string KeyName(uint8_t vk) {
  static const std::map<uint8_t, std::string> names = {
      {8, "Back"}, {9, "Tab"}, {13, "Enter"}, {16, "Shift"}, {17, "Ctrl"}, {18, "Alt"}, {37, "Left"}, {46, "Del"}};
  if (auto it = names.find(vk); it != names.end()) return it->second;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  return std::to_string(vk);
}

std::string Transcript(const FakeKeyboard& kb) {
  std::string out;
  auto add = [&out](const std::string& token) { out += (out.empty() ? "" : " ") + token; };
  size_t m = 0;
  for (size_t e = 0; e <= kb.events.size(); ++e) {
    for (; m < kb.messages.size() && kb.messages[m].eventsBefore == e; ++m) add("[" + kb.messages[m].text + "]");
    if (e < kb.events.size()) add(KeyName(kb.events[e].vk) + "/" + std::to_string(kb.events[e].flags));
  }
  return out;
}

std::string Repeat(const std::string& tokens, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? " " : "") + tokens;
  return out;
}

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts)
    if (!p.empty()) out += (out.empty() ? "" : " ") + p;
  return out;
}

enum class Ends { True, False, Throws };

struct SequenceCase {
  std::string text;
  std::string stream;  // events and messages in order, as Transcript renders them
  Ends ends;
  std::string error = {};  // the conversion error's message when ends == Throws
};

const std::string kShiftA = "Shift/0 A/0 A/2 Shift/2";
const std::string kLeft = "Left/1 Left/3";

std::vector<SequenceCase> SequenceTable() {
  return {
      // Plain text and pending modifiers.
      {"ab", "A/0 A/2 B/0 B/2", Ends::True},
      {"+ab", "Shift/0 A/0 A/2 Shift/2 B/0 B/2", Ends::True},
      {"++a", "Shift/0 Shift/0 A/0 A/2 Shift/2", Ends::True},
      {"+A", "Shift/0 Shift/0 A/0 A/2 Shift/2 Shift/2", Ends::True},  // the key's own Shift, then the pending one
      {"^%{DEL}", "Ctrl/0 Alt/0 Del/1 Del/3 Ctrl/2 Alt/2", Ends::True},
      {"a+", "A/0 A/2 Shift/0 Shift/2", Ends::True},
      {"\t\n", "Tab/0 Tab/2 Ctrl/0 Enter/0 Enter/2 Ctrl/2", Ends::True},
      {" }[", "32/0 32/2 Shift/0 221/0 221/2 Shift/2 219/0 219/2", Ends::True},
      // Groups: a flag, not a depth; modifiers stay down over the whole group.
      {"+(ab)c", "Shift/0 A/0 A/2 B/0 B/2 Shift/2 C/0 C/2", Ends::True},
      {"+((a)b", "Shift/0 A/0 A/2 Shift/2 B/0 B/2", Ends::True},
      {"+(ab", "Shift/0 A/0 A/2 B/0 B/2 Shift/2", Ends::True},  // open group: Shift let up on the way out
      {"^(+A", "Ctrl/0 Shift/0 Shift/0 A/0 A/2 Shift/2 Ctrl/2", Ends::True},
      // Enter.
      {"~", "Enter/0 Enter/2", Ends::True},
      {"{ENTER}", "Enter/0 Enter/2", Ends::True},
      {"{enter}", "Enter/0 Enter/2", Ends::True},
      {"{eNtEr}", "Enter/0 Enter/2", Ends::True},
      {"+~", "Shift/0 Enter/0 Enter/2 Shift/2", Ends::True},
      // Named keys, extended keys and counts.
      {"{BACKSPACE}{BKSP}{BS}{bksp}", Repeat("Back/0 Back/2", 4), Ends::True},
      {"{LEFT 3}", Repeat(kLeft, 3), Ends::True},
      {"{LEFT 0}a", "A/0 A/2", Ends::True},
      {"+{LEFT 0}a", "Shift/0 Shift/2 A/0 A/2", Ends::True},  // a count of 0 still ends the pending Shift
      {"{LEFT -1}", Repeat(kLeft, 65535), Ends::True},
      {"{LEFT $10}", Repeat(kLeft, 16), Ends::True},
      {"{LEFT 65537}", kLeft, Ends::True},
      {"{LEFT  0x2}", Repeat(kLeft, 2), Ends::True},
      {"+{LEFT 2}", Join({"Shift/0", Repeat(kLeft, 2), "Shift/2"}), Ends::True},
      {"{HOME}{END}{PGUP}{PGDN}{INS}{UP}{DOWN}{RIGHT}",
       "36/1 36/3 35/1 35/3 33/1 33/3 34/1 34/3 45/1 45/3 38/1 38/3 40/1 40/3 39/1 39/3", Ends::True},
      {"{F16}{F1}{ESC}{PRTSC}{HELP}{BREAK}", "127/0 127/2 112/0 112/2 27/0 27/2 42/0 42/2 47/0 47/2 3/0 3/2", Ends::True},
      // Only the first 20 characters of a group count: the count text here is "000000000000000".
      {"{LEFT 0000000000000002}x", "X/0 X/2", Ends::True},
      // One-character groups go through VkKeyScanA after upper-casing.
      {"{a}", kShiftA, Ends::True},
      {"{a 3}", Join({"Shift/0", Repeat("A/0 A/2", 3), "Shift/2"}), Ends::True},
      {"{1}", "1/0 1/2", Ends::True},
      {"{+}{^}{%}{~}{(}{)}",
       "Shift/0 187/0 187/2 Shift/2 Shift/0 6/0 6/2 Shift/2 Shift/0 5/0 5/2 Shift/2 "
       "Shift/0 192/0 192/2 Shift/2 Shift/0 9/0 9/2 Shift/2 Shift/0 0/0 0/2 Shift/2",
       Ends::True},
      {"+{\x80}a", "Shift/0 A/0 A/2 Shift/2", Ends::True},  // no key, no message, Shift still pending
      // Literal braces.
      {"{{}", "Shift/0 219/0 219/2 Shift/2", Ends::True},
      {"{}}", "Shift/0 221/0 221/2 Shift/2", Ends::True},
      {"{ENTER}}", "Shift/0 221/0 221/2 Shift/2", Ends::True},
      {"{{ENTER}",
       "Shift/0 219/0 219/2 Shift/2 Shift/0 N/0 N/2 Shift/2 Shift/0 T/0 T/2 Shift/2 "
       "Shift/0 E/0 E/2 Shift/2 Shift/0 R/0 R/2 Shift/2 Shift/0 221/0 221/2 Shift/2",
       Ends::True},
      {"+{{", "Shift/0 Shift/0 219/0 219/2 Shift/2 Shift/2", Ends::True},  // the unseen third is past the end
      // Keys that cannot be sent are skipped; pending modifiers wait for the next key. Their messages
      // come once every key is sent and every modifier is up.
      {"{xyz}a", "A/0 A/2 [Invalid Key Name]", Ends::True},
      {"+{xyz}a", "Shift/0 A/0 A/2 Shift/2 [Invalid Key Name]", Ends::True},
      {"{}b", "B/0 B/2 [Invalid Key Name]", Ends::True},
      {"{LEFTLEFTLEFTLEFTLEFTLEFT}", "[Invalid Key Name]", Ends::True},
      {"{F17}{ENTE}{ENTERX}", "[Invalid Key Name] [Invalid Key Name] [Invalid Key Name]", Ends::True},
      {"a\xA7+\x80" "b", "A/0 A/2 Shift/0 B/0 B/2 Shift/2 [Invalid KeyName] [Invalid KeyName]", Ends::True},
      // NumLock flips the thread's key state and sends nothing, whatever the count.
      {"{NUMLOCK}", "", Ends::True},
      {"+{NUMLOCK 0}a", "Shift/0 Shift/2 A/0 A/2", Ends::True},
      // No closing brace: the call ends at once, and lets up the modifiers it pressed.
      {"a{ENTER", "A/0 A/2 [No Close]", Ends::False},
      {"+{ENTER", "Shift/0 Shift/2 [No Close]", Ends::False},
      {"^%(+{x", "Ctrl/0 Alt/0 Shift/0 Shift/2 Ctrl/2 Alt/2 [No Close]", Ends::False},
      {"{xyz}+a{b", "Shift/0 A/0 A/2 Shift/2 [Invalid Key Name] [No Close]", Ends::False},
      {"++a{", "Shift/0 Shift/0 A/0 A/2 Shift/2 [No Close]", Ends::False},  // Shift is already up
      {"{", "[No Close]", Ends::False},
      // Bad counts throw; the count is read before the name.
      {"{ }", "", Ends::Throws, "'' is not a valid integer value"},
      {"{LEFT }", "", Ends::Throws, "'' is not a valid integer value"},
      {"{LEFT 2 3}", "", Ends::Throws, "'2 3' is not a valid integer value"},
      {"a{left x}b", "A/0 A/2", Ends::Throws, "'X' is not a valid integer value"},
      {"{xyz 1a}", "", Ends::Throws, "'1A' is not a valid integer value"},
      {"{LEFT 1234567890123456789}", "", Ends::Throws, "'123456789012345' is not a valid integer value"},
      {"%(+{LEFT -}", "Alt/0 Shift/0 Shift/2 Alt/2", Ends::Throws, "'-' is not a valid integer value"},
      // Messages before a bad count are shown before the count's error leaves.
      {"{xyz}+(a{LEFT x}b", "Shift/0 A/0 A/2 Shift/2 [Invalid Key Name]", Ends::Throws, "'X' is not a valid integer value"},
      // Empty text.
      {"", "", Ends::False},
  };
}

TEST(SendKeys, SequencesProduceExactlyTheirEventStreams) {
  for (const auto& c : SequenceTable()) {
    SCOPED_TRACE("sequence \"" + c.text + "\"");
    FakeKeyboard kb;
    kb.onShowMessage = [&kb](const std::string& text) {
      EXPECT_THAT(kb.KeysDown(), testing::IsEmpty()) << "a key is down while \"" << text << "\" is shown";
    };
    Ends ends = Ends::Throws;
    std::string error;
    try {
      ends = SendKeys(c.text.c_str(), false, kb) ? Ends::True : Ends::False;
    } catch (const EConvertError& e) {
      error = e.what();
    }
    EXPECT_EQ(ends, c.ends);
    EXPECT_EQ(error, c.error);
    const std::string transcript = Transcript(kb);
    if (transcript.size() < 2000)
      EXPECT_EQ(transcript, c.stream);
    else
      EXPECT_TRUE(transcript == c.stream) << "stream of " << kb.events.size() << " events differs";
    for (const auto& e : kb.events) {
      ASSERT_EQ(e.extra, kSyntheticKeyMarker);
      ASSERT_EQ(e.scan, FakeKeyboard::UsScanCode(e.vk)) << "vk " << int(e.vk);
    }
    EXPECT_THAT(kb.KeysDown(), testing::IsEmpty());
    EXPECT_EQ(kb.pumps, 0);
  }
}

TEST(SendKeys, EventsCarryScanCodeFlagsAndMarker) {
  FakeKeyboard kb;
  ASSERT_TRUE(SendKeys("+{DEL}{PRTSC}", false, kb));
  const std::vector<FakeKeyEvent> want = {
      {16, 0x2A, 0, 13}, {46, 0x53, 1, 13}, {46, 0x53, 3, 13}, {16, 0x2A, 2, 13}, {42, 0, 0, 13}, {42, 0, 2, 13},
  };
  EXPECT_EQ(kb.events, want);
}

TEST(SendKeys, NumLockFlipsTheToggleInTheKeyboardStateOnly) {
  FakeKeyboard kb;
  kb.keyState['Q'] = 0x01;
  ASSERT_TRUE(SendKeys("{NUMLOCK}", false, kb));
  EXPECT_TRUE(kb.IsToggled(kVkNumLock));
  EXPECT_FALSE(kb.IsDown(kVkNumLock));
  ASSERT_TRUE(SendKeys("{numlock 0}", false, kb));
  EXPECT_FALSE(kb.IsToggled(kVkNumLock));
  ASSERT_TRUE(SendKeys("{NUMLOCK 3}", false, kb));
  EXPECT_TRUE(kb.IsToggled(kVkNumLock));
  EXPECT_TRUE(kb.events.empty());
  EXPECT_EQ(kb.keyState['Q'], 0x01);  // the rest of the state is written back as read
}

TEST(SendKeys, PressKeyComboHoldsModifiersOnceAndReleasesThemInPressOrder) {
  FakeKeyboard kb;
  TSendKeysState state(kb);
  PressKeyCombo(state, 0x0541, 2, true);  // Shift+Alt+A twice
  EXPECT_EQ(Transcript(kb), "Shift/0 Alt/0 A/0 A/2 A/0 A/2 Shift/2 Alt/2");
  kb.events.clear();
  PressKeyCombo(state, 0xF842, 1, false);  // bits above Alt are ignored; no release asked
  EXPECT_EQ(Transcript(kb), "B/0");
}

TEST(SendKeys, WaitPumpsKeyboardMessagesAfterEveryEventAndOnlyThen) {
  FakeKeyboard kb;
  std::vector<size_t> eventsAtPump;
  kb.onPump = [&] { eventsAtPump.push_back(kb.events.size()); };
  ASSERT_TRUE(SendKeys("+a{xyz}", true, kb));
  EXPECT_EQ(eventsAtPump, (std::vector<size_t>{1, 2, 3, 4}));  // the message box pumps nothing of ours

  FakeKeyboard quiet;
  ASSERT_TRUE(SendKeys("+a{xyz}", false, quiet));
  EXPECT_EQ(quiet.pumps, 0);
}

TEST(SendKeys, NestedCallFromAMessageBoxKeepsItsOwnState) {
  FakeKeyboard kb;
  bool innerResult = false;
  kb.onShowMessage = [&](const std::string&) {
    if (kb.messages.size() == 1) innerResult = SendKeys("^(b", false, kb);
  };
  ASSERT_TRUE(SendKeys("+{xyz}a", false, kb));
  EXPECT_TRUE(innerResult);
  // The box comes after the outer call's keys, so the inner call starts from a keyboard with
  // nothing held and the outer Shift applies to A alone.
  EXPECT_EQ(Transcript(kb), "Shift/0 A/0 A/2 Shift/2 [Invalid Key Name] Ctrl/0 B/0 B/2 Ctrl/2");
  EXPECT_THAT(kb.KeysDown(), testing::IsEmpty());
}

TEST(SendKeys, NestedCallFromThePumpKeepsItsOwnState) {
  FakeKeyboard kb;
  bool fired = false;
  kb.onPump = [&] {
    if (!fired && kb.events.size() == 1) {
      fired = true;
      SendKeys("(c", true, kb);
    }
  };
  ASSERT_TRUE(SendKeys("+ab", true, kb));
  EXPECT_EQ(Transcript(kb), "Shift/0 C/0 C/2 A/0 A/2 Shift/2 B/0 B/2");
}

TEST(SendKeys, AnErrorThrownInsideTheCallLetsItsModifiersUpAndShowsNoBox) {
  struct FailingKeyboard : FakeKeyboard {
    void KeybdEvent(uint8_t vk, uint8_t scan, uint32_t flags, uintptr_t extra) override {
      if (vk == 'B' && !(flags & 2)) throw std::runtime_error("keyboard failed");
      FakeKeyboard::KeybdEvent(vk, scan, flags, extra);
    }
  } kb;
  EXPECT_THROW(SendKeys("^+{xyz}ab", false, kb), std::runtime_error);
  EXPECT_EQ(Transcript(kb), "Ctrl/0 Shift/0 A/0 A/2 Shift/2 Ctrl/2");
}

// The search halves the table, so a name it passes over on one side is lost: every name, the
// first, the last and those around the middle included, must find its own entry.
TEST(KeyNameTable, EveryNameFindsItsOwnEntryAndOthersNone) {
  for (size_t i = 0; i < KeyNameTable.size(); ++i)
    EXPECT_EQ(FindKeyName(KeyNameTable[i].KeyName), static_cast<int>(i)) << KeyNameTable[i].KeyName;
  for (const char* name : {"", "A", "F", "F17", "DELETEX", "left", "ZZZ", "\xFF", "BACKSPACE ", "BACKSPAC", "UPX"})
    EXPECT_EQ(FindKeyName(name), -1) << name;
}

TEST(KeyNameTable, LookupGivesTheKeyOrNoKey) {
  EXPECT_EQ(LookupKeyName("PRTSC"), 42);
  EXPECT_EQ(LookupKeyName("SCROLLLOCK"), 145);
  EXPECT_EQ(LookupKeyName("PRINT"), 0xFFFF);
}

TEST(RepeatCount, ConversionRule) {
  struct Case { const char* text; std::optional<int32_t> value; };
  const Case cases[] = {
      {"3", 3}, {"+3", 3}, {"-1", -1}, {"   7", 7}, {"007", 7}, {"0", 0},
      {"$10", 16}, {"x10", 16}, {"X1f", 31}, {"0x10", 16}, {"0X10", 16}, {"-$10", -16}, {"  +0x7FFFFFFF", 2147483647},
      {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"$000000001", 1},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"00000000002147483647", 2147483647},
      {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"$100000000", std::nullopt},
      {"", std::nullopt}, {" ", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"0x", std::nullopt},
      {"x", std::nullopt}, {"2 3", std::nullopt}, {"3 ", std::nullopt}, {"12a", std::nullopt},
      {"- 3", std::nullopt}, {"$G", std::nullopt}, {"+-1", std::nullopt}, {"1e3", std::nullopt}, {"0x$1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertRepeatCountText(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(RepeatCountFrom(-1), 65535);
  EXPECT_EQ(RepeatCountFrom(65537), 1);
  EXPECT_EQ(RepeatCountFrom(INT32_MIN), 0);
}

}  // namespace
