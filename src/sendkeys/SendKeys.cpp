#include "sendkeys/SendKeys.h"

#include <string_view>

#include "model/AsciiText.h"
#include "sendkeys/KeyNameTable.h"
#include "sendkeys/KeystrokeSynthesis.h"
#include "sendkeys/RepeatCount.h"

namespace {

constexpr size_t kKeyNameBufferSize = 20;
constexpr uint16_t kNoKey = 0xFFFF;
// The braces as typed on the layouts the language was made for: Shift with [ and with ].
constexpr uint16_t kLeftBraceKey = 0x01DB;
constexpr uint16_t kRightBraceKey = 0x01DD;

void SendKeyAndReleasePending(TSendKeysState& state, uint16_t keyAndShift, uint16_t count) {
  PressKeyCombo(state, keyAndShift, count, true);
  ReleasePendingModifiers(state);
}

// Reads the brace group that starts at text[p] == '{'. Returns the index the scan goes on at, or
// npos when the group has no closing brace (the caller ends the call).
size_t SendBraceGroup(TSendKeysState& state, std::string_view text, size_t p) {
  if (p + 1 < text.size() && text[p + 1] == '{') {
    SendKeyAndReleasePending(state, kLeftBraceKey, 1);
    return p + 3;  // the third character belongs to the group unseen, whatever it is
  }

  // Fixed-size on purpose: a long group costs no allocation, only its first 20 characters count.
  char buffer[kKeyNameBufferSize];
  size_t length = 0;
  size_t j = p + 1;
  for (; j < text.size() && text[j] != '}'; ++j)
    if (length < kKeyNameBufferSize) buffer[length++] = AsciiUpper(text[j]);
  if (j == text.size()) {
    state.Errors.emplace_back("No Close");
    return std::string_view::npos;
  }
  const size_t q = j + 1;

  if (q < text.size() && text[q] == '}') {
    SendKeyAndReleasePending(state, kRightBraceKey, 1);
    return q + 1;
  }

  std::string_view name(buffer, length);
  uint16_t count = 1;
  if (const size_t space = name.find(' '); space != std::string_view::npos) {
    const std::string_view countText = name.substr(space + 1);
    name = name.substr(0, space);
    const auto value = ConvertRepeatCountText(countText);
    if (!value) throw EConvertError("'" + std::string(countText) + "' is not a valid integer value");
    count = RepeatCountFrom(*value);
  }

  const uint16_t keyAndShift = name.size() == 1 ? state.Api.VkKeyScan(name[0]) : LookupKeyName(name);
  if (keyAndShift != kNoKey)
    SendKeyAndReleasePending(state, keyAndShift, count);
  else if (name.size() != 1)
    state.Errors.emplace_back("Invalid Key Name");
  return q;
}

// The scan proper. False when it stopped at a brace group without its closing brace.
bool ScanText(TSendKeysState& state, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '+':
        state.ShiftPending = true;
        PressKey(state, kVkShift, 1, false);
        ++i;
        break;
      case '^':
        state.CtrlPending = true;
        PressKey(state, kVkControl, 1, false);
        ++i;
        break;
      case '%':
        state.AltPending = true;
        PressKey(state, kVkMenu, 1, false);
        ++i;
        break;
      case '(':
        state.InGroup = true;
        ++i;
        break;
      case ')':
        state.InGroup = false;
        ReleasePendingModifiers(state);
        ++i;
        break;
      case '~':
        PressKey(state, kVkReturn, 1, true);
        ReleasePendingModifiers(state);
        ++i;
        break;
      case '{':
        i = SendBraceGroup(state, text, i);
        if (i == std::string_view::npos) return false;
        break;
      default: {
        const uint16_t keyAndShift = state.Api.VkKeyScan(c);
        if (keyAndShift == kNoKey)
          state.Errors.emplace_back("Invalid KeyName");
        else
          SendKeyAndReleasePending(state, keyAndShift, 1);
        ++i;
        break;
      }
    }
  }
  ReleasePendingModifiers(state);
  return true;
}

}  // namespace

void ShowSendKeysError(const std::string& message, KeyboardApi& api) { api.ShowMessage(message); }

namespace {

void ShowCollectedErrors(TSendKeysState& state) {
  for (const std::string& message : state.Errors) ShowSendKeysError(message, state.Api);
}

}  // namespace

bool SendKeys(const char* text, bool wait, KeyboardApi& api) {
  const std::string_view sequence = text ? std::string_view(text) : std::string_view();
  if (sequence.empty()) return false;
  TSendKeysState state(api, wait);
  bool reachedEnd = false;
  try {
    reachedEnd = ScanText(state, sequence);
  } catch (const EConvertError&) {
    // A bad repeat count ends the sequence: its keys so far stay sent, its modifiers go up, the
    // messages before it are shown, and then the error itself.
    ReleaseHeldModifiers(state);
    ShowCollectedErrors(state);
    throw;
  } catch (...) {
    // Whatever the keyboard calls throw must not leave Shift, Ctrl or Alt down.
    ReleaseHeldModifiers(state);
    throw;
  }
  // Only "No Close" and a group left open at the end get here with a modifier still held;
  // on every other way out this sends nothing.
  ReleaseHeldModifiers(state);
  ShowCollectedErrors(state);
  return reachedEnd;
}
