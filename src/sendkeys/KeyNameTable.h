#pragma once
#include <array>
#include <cstdint>
#include <string_view>

struct TKeyNameEntry {
  std::string_view KeyName;
  uint8_t VirtualKey;
};

// The names a brace group may use, in ascending byte order (a name that starts a longer one comes
// first), which is what LookupKeyName's binary search relies on.
inline constexpr std::array<TKeyNameEntry, 41> KeyNameTable{{
    {"BACKSPACE", 8}, {"BKSP", 8},     {"BREAK", 3},    {"BS", 8},       {"CAPSLOCK", 20},
    {"CLEAR", 12},    {"DEL", 46},     {"DELETE", 46},  {"DOWN", 40},    {"END", 35},
    {"ENTER", 13},    {"ESC", 27},     {"ESCAPE", 27},  {"F1", 112},     {"F10", 121},
    {"F11", 122},     {"F12", 123},    {"F13", 124},    {"F14", 125},    {"F15", 126},
    {"F16", 127},     {"F2", 113},     {"F3", 114},     {"F4", 115},     {"F5", 116},
    {"F6", 117},      {"F7", 118},     {"F8", 119},     {"F9", 120},     {"HELP", 47},
    {"HOME", 36},     {"INS", 45},     {"LEFT", 37},    {"NUMLOCK", 144}, {"PGDN", 34},
    {"PGUP", 33},     {"PRTSC", 42},   {"RIGHT", 39},   {"SCROLLLOCK", 145}, {"TAB", 9},
    {"UP", 38},
}};

// Byte-wise order of unsigned bytes; a name that is the start of another sorts first.
constexpr int CompareKeyNames(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Index of the entry named exactly `name`, or -1.
int FindKeyName(std::string_view name);

// The entry's virtual key (high byte 0), or 0xFFFF for a name the language does not know.
uint16_t LookupKeyName(std::string_view name);
