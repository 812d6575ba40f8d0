/*
 * Looks names up in KeyNameTable by binary search, after checking at compile time that the table
 * is in CompareKeyNames order.
 */
#include "sendkeys/KeyNameTable.h"

#include "sendkeys/SendKeys.h"

namespace {

constexpr bool TableIsSorted() {
  for (size_t i = 1; i < KeyNameTable.size(); ++i)
    if (CompareKeyNames(KeyNameTable[i - 1].KeyName, KeyNameTable[i].KeyName) >= 0) return false;
  return true;
}
static_assert(TableIsSorted(), "LookupKeyName's binary search needs KeyNameTable in ascending order");

}  // namespace

int FindKeyName(std::string_view name) {
  int low = 0;
  int high = static_cast<int>(KeyNameTable.size()) - 1;
  int found = -1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    // Names match byte for byte, so the caller passes them upper-case; "F1" sorts before "F10"
    // because it is its prefix.
    const int order = CompareKeyNames(name, KeyNameTable[middle].KeyName);
    if (order == 0) {
      found = middle;
      break;
    }
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return found;
}

uint16_t LookupKeyName(std::string_view name) {
  const int index = FindKeyName(name);
  // For example "ENTER" gives 13 and "ENTR" gives 0xFFFF.
  return index < 0 ? 0xFFFF : KeyNameTable[index].VirtualKey;
}
