#pragma once
#include <cstdint>

// Every keystroke the program synthesises carries this in its extra information, so the routing
// of keys can tell the program's own output from keys pressed on an attached keyboard.
inline constexpr uint32_t kSyntheticKeyMarker = 13;
