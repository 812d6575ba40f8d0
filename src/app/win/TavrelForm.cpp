// Placeholder window until the application shell lands.
#include "TavrelForm.h"

TTavrelForm* TavrelForm = nullptr;
struct TTavrelForm::Resources {};
TTavrelForm::TTavrelForm(std::vector<std::string> args) : Args_(std::move(args)) {}
TTavrelForm::~TTavrelForm() = default;
bool TTavrelForm::Create(HINSTANCE, int) { return false; }
