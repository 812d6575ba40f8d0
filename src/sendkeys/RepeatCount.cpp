/*
 * Strips leading spaces from a repeat count text, then parses it allowing hexadecimal prefixes.
 */
#include "sendkeys/RepeatCount.h"

#include "model/AsciiText.h"

std::optional<int32_t> ConvertRepeatCountText(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return ParseInt32(text, HexForms::ZeroXDollarOrX);
}
