/*
 * Letter case, case-blind comparison and 32-bit number parsing that look only at the ASCII letters
 * and digits, so every other byte stays or compares as it is. The case functions map one byte at a
 * time and feed the comparisons. ParseInt32 is self-contained apart from a local digit helper.
 */
#include "model/AsciiText.h"

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string AsciiLowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Sizes are checked first, so texts of different length are never scanned.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

namespace {

int DigitValue(char c, unsigned base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The sign is taken before any hex mark, so "-0x1" parses and gives 0u - 1, that is -1.
std::optional<int32_t> ParseInt32(std::string_view text, HexForms hex) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  // Requiring more than two characters leaves "0x" alone decimal, where the 'x' is then no digit
  // and the text no number.
  if (hex != HexForms::None && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (hex == HexForms::ZeroXDollarOrX && !text.empty() &&
             (text[0] == '$' || text[0] == 'x' || text[0] == 'X')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // A negative decimal may reach 0x80000000, so "-2147483648" fits while "2147483648" does not.
  // Hex may use all 32 bits.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (char c : text) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
    // Testing after each digit stops as soon as the limit is passed, so the 64-bit sum stays at
    // most limit * 16 + 15 and never wraps.
    if (magnitude > limit) return std::nullopt;
  }
  const auto bits = static_cast<uint32_t>(magnitude);
  // Negation is done on unsigned bits: "-2147483648" gives bits 0x80000000, and 0u - bits is again
  // 0x80000000, the smallest int32.
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}
