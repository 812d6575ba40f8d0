#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Reads a brace group's count text as a signed 32-bit integer: leading spaces, an optional sign,
// then decimal digits, or hexadecimal ones after "$", "x", "X", "0x" or "0X", running to the end
// of the text. Decimal values must fit the signed range; hexadecimal ones may use all 32 bits
// (the top bit makes them negative). Nothing when the text breaks these rules.
std::optional<int32_t> ConvertRepeatCountText(std::string_view text);

// The repeat count a group uses: the low 16 bits, so -1 repeats 65535 times and 65537 once.
constexpr uint16_t RepeatCountFrom(int32_t value) { return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF); }
