/*
 * Builds the keyboard list from the system's raw-input devices and decides renames.
 * FetchDeviceList gets the device entries, KeyboardSystemId keeps only real keyboards, and
 * AppendKeyboards appends one row for each, named by NextFreeKeyboardName. AcceptRename is
 * separate from this path and works on the rows' captions only.
 */
#include "input/KeyboardRegistry.h"

#include <algorithm>

#include "model/AsciiText.h"

namespace {

// A list that keeps growing between the count and the fetch is asked again, a few times.
constexpr int kListAttempts = 3;

}  // namespace

std::optional<std::vector<RawDeviceEntry>> FetchDeviceList(RawDeviceQueries& queries) {
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    std::optional<uint32_t> count = queries.DeviceCount();
    if (!count) return std::nullopt;
    std::vector<RawDeviceEntry> entries(*count);
    std::optional<uint32_t> filled = queries.ListDevices(entries);
    // A failed fill, such as a list that grew past the room given, asks for the count again. A
    // failed count gives up at once.
    if (!filled) continue;
    // Caps the filled count at the room given, so a count above it can never grow the vector.
    entries.resize(std::min<std::size_t>(*filled, entries.size()));
    return entries;
  }
  return std::nullopt;
}

std::optional<std::string> KeyboardSystemId(RawDeviceQueries& queries, uintptr_t device) {
  std::optional<std::string> name = queries.DeviceName(device);
  if (!name) return std::nullopt;
  std::optional<uint32_t> type = queries.DeviceInfoType(device);
  if (!type || *type != kRawTypeKeyboard) return std::nullopt;
  std::string systemId = AsciiUpperCase(*name);
  // The test runs on the upper-cased name, so "root" in any letter case is left out.
  if (systemId.find("ROOT") != std::string::npos) return std::nullopt;
  return systemId;
}

bool KeyboardNameInUse(const KeyboardList& keyboards, const std::string& name) {
  for (const auto& keyboard : keyboards)
    if (EqualIgnoringAsciiCase(keyboard->Name, name)) return true;
  return false;
}

std::string NextFreeKeyboardName(const KeyboardList& keyboards) {
  // Example: with three rows and Kbd4 taken by a renamed row, n starts at 4 and skips to Kbd5. The
  // rows are finite, so the loop always ends.
  for (std::size_t n = keyboards.size() + 1;; ++n) {
    std::string name = "Kbd" + std::to_string(n);
    if (!KeyboardNameInUse(keyboards, name)) return name;
  }
}

std::string FoundKeyboardLogLine(uint32_t handle, const std::string& systemId) {
  return "Found keyboard: " + std::to_string(handle) + ": " + systemId;
}

void AppendKeyboards(RawDeviceQueries& queries, KeyboardList& keyboards,
                     const std::function<void(const std::string&)>& log) {
  // A failed fetch appends nothing.
  for (const RawDeviceEntry& entry : FetchDeviceList(queries).value_or(std::vector<RawDeviceEntry>{})) {
    std::optional<std::string> systemId = KeyboardSystemId(queries, entry.Device);
    if (!systemId) continue;
    // Raw-input records carry the handle in 32 bits; the list is keyed by the same value.
    const auto handle = static_cast<uint32_t>(entry.Device);
    if (log) log(FoundKeyboardLogLine(handle, *systemId));
    auto keyboard = std::make_unique<THIDKeyboard>(std::move(*systemId), handle);
    // The name is chosen before the push, so the row count does not include the new row: an empty
    // list gets Kbd1 first.
    keyboard->Name = NextFreeKeyboardName(keyboards);
    keyboards.push_back(std::move(keyboard));
  }
}

// Example: with captions {"Kbd1", "Desk"}, item 0 and text "desk", text becomes "Kbd1" and the
// result is false; with text "Office" the result is true.
bool AcceptRename(const std::vector<std::string>& captions, std::size_t item, std::string& text) {
  if (item >= captions.size()) return false;
  for (const std::string& caption : captions) {
    if (EqualIgnoringAsciiCase(caption, text)) {
      text = captions[item];
      break;
    }
  }
  return text != captions[item];
}
