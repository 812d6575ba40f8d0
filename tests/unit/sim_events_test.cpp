/*
 * Checks the fixed list of simulator event names that AddSimEventNames appends to a caller's
 * vector: its exact size, its single repeated name, names at fixed indices and the characters
 * every name may use. Catalogue gives each test a fresh copy built from an empty vector.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/SimEvents.h"

namespace {

std::vector<std::string> Catalogue() {
  std::vector<std::string> names;
  AddSimEventNames(names);
  return names;
}

TEST(SimEvents, HasAllNamesWithOneDuplicate) {
  const auto names = Catalogue();
  ASSERT_EQ(names.size(), 975u);
  // A set of the 975 names keeps 974, so exactly one name appears twice.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 974u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SWITCH_TOGGLE"), 2);
}

TEST(SimEvents, KeepsTheOddEntriesInPlace) {
  const auto names = Catalogue();
  ASSERT_EQ(names.size(), 975u);
  // Positions counted from 1, as users and configuration files see the list.
  EXPECT_EQ(names[0], "REPAIR_AND_REFUEL");
  EXPECT_EQ(names[46], "CABIN_NO_SMOKING_ALERT_");
  // The repeated name sits right after each of the two alert names that end in an underscore.
  EXPECT_EQ(names[47], "SWITCH_TOGGLE");
  EXPECT_EQ(names[48], "CABIN_SEATBELTS_ALERT_");
  EXPECT_EQ(names[49], "SWITCH_TOGGLE");
  // Checked letter for letter as the list holds it, since users and files refer to names by their
  // exact text.
  EXPECT_EQ(names[73], "PRESSURIZATION_PRESSURE_DUMP_SWTICH");
  EXPECT_EQ(names[974], "MP_ACTIVATE_CHAT");

  std::vector<std::string> trailingUnderscore;
  std::vector<std::string> keyPrefixed;
  for (const auto& n : names) {
    if (n.back() == '_') trailingUnderscore.push_back(n);
    if (n.rfind("KEY_", 0) == 0) keyPrefixed.push_back(n);
  }
  EXPECT_THAT(trailingUnderscore, testing::ElementsAre("CABIN_NO_SMOKING_ALERT_", "CABIN_SEATBELTS_ALERT_"));
  EXPECT_THAT(keyPrefixed, testing::ElementsAre("KEY_PRESSURIZATION_PRESSURE_ALT_INC",
                                                "KEY_PRESSURIZATION_PRESSURE_ALT_DEC", "KEY_CHASE_VIEW_NEXT",
                                                "KEY_CHASE_VIEW_PREV"));
}

TEST(SimEvents, EveryNameIsAPlainUpperCaseIdentifier) {
  for (const auto& n : Catalogue()) {
    // Every name is 3 to 35 characters of A-Z, 0-9 and underscore.
    EXPECT_TRUE(n.size() >= 3 && n.size() <= 35) << n;
    EXPECT_TRUE(std::all_of(n.begin(), n.end(),
                            [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }))
        << n;
  }
}

TEST(SimEvents, AppendsWithoutClearingTheList) {
  // The list already holds one empty entry, so the 975 names must land after it, at indices 1 to
  // 975.
  std::vector<std::string> list{""};
  AddSimEventNames(list);
  ASSERT_EQ(list.size(), 976u);
  EXPECT_EQ(list[0], "");
  EXPECT_EQ(list[1], "REPAIR_AND_REFUEL");
}

}  // namespace
