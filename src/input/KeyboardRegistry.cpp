#include "input/KeyboardRegistry.h"

#include <algorithm>

#include "model/AsciiText.h"

namespace {

// A list that keeps growing between the count and the fetch is asked again, a few times.
constexpr int kListAttempts = 3;

std::vector<RawDeviceEntry> FetchDeviceList(RawDeviceQueries& queries) {
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    std::optional<uint32_t> count = queries.DeviceCount();
    if (!count) return {};
    std::vector<RawDeviceEntry> entries(*count);
    std::optional<uint32_t> filled = queries.ListDevices(entries);
    if (!filled) continue;
    entries.resize(std::min<std::size_t>(*filled, entries.size()));
    return entries;
  }
  return {};
}

}  // namespace

std::string FoundKeyboardLogLine(uint32_t handle, const std::string& systemId) {
  return "Found keyboard: " + std::to_string(handle) + ": " + systemId;
}

void AppendKeyboards(RawDeviceQueries& queries, KeyboardList& keyboards,
                     const std::function<void(const std::string&)>& log) {
  for (const RawDeviceEntry& entry : FetchDeviceList(queries)) {
    std::optional<std::string> name = queries.DeviceName(entry.Device);
    if (!name) continue;
    std::optional<uint32_t> type = queries.DeviceInfoType(entry.Device);
    if (!type || *type != kRawTypeKeyboard) continue;
    std::string systemId = AsciiUpperCase(*name);
    if (systemId.find("ROOT") != std::string::npos) continue;
    // Raw-input records carry the handle in 32 bits; the list is keyed by the same value.
    const auto handle = static_cast<uint32_t>(entry.Device);
    if (log) log(FoundKeyboardLogLine(handle, systemId));
    auto keyboard = std::make_unique<THIDKeyboard>(std::move(systemId), handle);
    keyboard->Name = "Kbd" + std::to_string(keyboards.size() + 1);
    keyboards.push_back(std::move(keyboard));
  }
}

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
