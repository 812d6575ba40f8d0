#pragma once
#include <string>
#include <vector>

// Number of names in the simulator event catalogue (one name appears twice).
constexpr int kSimEventNameCount = 975;

// Appends the catalogue's names, one by one in catalogue order, to `list`.
void AddSimEventNames(std::vector<std::string>& list);
