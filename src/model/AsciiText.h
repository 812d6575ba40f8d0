#pragma once
// Letter case and numbers as the configuration file, key names and keyboard names read them.
// Names are single-byte text in the ANSI code page, so only the ASCII letters have a case here:
// every other byte compares as it is, whatever the code page makes of it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

char AsciiUpper(char c);
char AsciiLower(char c);
std::string AsciiUpperCase(std::string_view text);
std::string AsciiLowerCase(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// The ways a number may be marked hexadecimal, besides "0x"/"0X" which every form but the first
// takes.
enum class HexForms {
  None,              // decimal only
  ZeroX,             // "0x1F"
  ZeroXDollarOrX,    // "0x1F", "$1F", "x1F"
};

// A whole text that is an optional sign and digits: a 32-bit signed number. Decimal must fit
// the signed range; hexadecimal may use all 32 bits ("0xFFFFFFFF" is -1). Anything else,
// including blanks and an empty text, is no number.
std::optional<int32_t> ParseInt32(std::string_view text, HexForms hex);
