// Placeholder until the catalogue lands.
#include "sim/SimEvents.h"
void AddSimEventNames(std::vector<std::string>&) {}
