// Any bytes as a configuration file: parsing and loading never fail, and a file written back
// from what was parsed reads the same values for every key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/Config.h"
#include "model/IniFile.h"

namespace {

void CheckAt(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}
#define Check(x) CheckAt((x), #x, __LINE__)

// Section and key names worth asking for: the ones the program uses and every name-like piece
// of the input (the text between line ends, split at the first '=').
void ForEachName(std::string_view bytes, void (*visit)(std::string_view, void*), void* context) {
  size_t p = 0;
  while (p <= bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", p);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(p, end - p);
    visit(line.substr(0, line.find('=')), context);
    if (!line.empty() && line.front() == '[') visit(line.substr(1, line.rfind(']') - 1), context);
    p = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const IniFile first = IniFile::Parse(bytes);
  const IniFile second = IniFile::Parse(first.Write());
  Check(second.Write() == first.Write());

  struct Context {
    const IniFile* first;
    const IniFile* second;
    std::string_view bytes;
  } context{&first, &second, bytes};
  ForEachName(bytes, [](std::string_view section, void* raw) {
    auto* c = static_cast<Context*>(raw);
    Check(c->first->SectionPresent(section) == c->second->SectionPresent(section));
    Check(c->first->KeyNames(section) == c->second->KeyNames(section));
    struct Inner {
      Context* c;
      std::string_view section;
    } inner{c, section};
    ForEachName(c->bytes, [](std::string_view key, void* raw2) {
      auto* i = static_cast<Inner*>(raw2);
      Check(i->c->first->ReadString(i->section, key, "\x01") == i->c->second->ReadString(i->section, key, "\x01"));
      Check(i->c->first->ReadInteger(i->section, key, -7) == i->c->second->ReadInteger(i->section, key, -7));
    }, &inner);
  }, &context);

  // Through the configuration logic: every macro kept is valid, and saving it loads it again.
  KeyboardList keyboards;
  keyboards.push_back(std::make_unique<THIDKeyboard>("SYS", 1));
  keyboards[0]->Name = "Kbd1";
  MacroList macros;
  ConfigLoadActions actions;
  actions.AppendMacro = [&](std::unique_ptr<TKeyboardMacro> m) { macros.push_back(std::move(m)); };
  actions.KeyboardRenamed = [&](size_t i) { Check(i < keyboards.size()); };
  actions.RelinkMacros = [&](THIDKeyboard* k) { RelinkMacros(macros, k); };
  const AbsentKeyboardList absent = LoadConfig(first, keyboards, actions);
  for (const auto& m : macros) Check(!m->KeyboardName.empty() && m->KeyCode >= 0);

  KeyboardList keyboardsAgain;
  keyboardsAgain.push_back(std::make_unique<THIDKeyboard>("SYS", 1));
  MacroList macrosAgain;
  actions.AppendMacro = [&](std::unique_ptr<TKeyboardMacro> m) { macrosAgain.push_back(std::move(m)); };
  actions.RelinkMacros = [&](THIDKeyboard* k) { RelinkMacros(macrosAgain, k); };
  const AbsentKeyboardList absentAgain =
      LoadConfig(IniFile::Parse(BuildConfig(keyboards, macros, absent).Write()), keyboardsAgain, actions);
  // Whatever a value holds, it is written so that it reads back the same: every macro and every
  // absent keyboard comes back as it was.
  Check(macrosAgain.size() == macros.size());
  for (size_t i = 0; i < macros.size(); ++i) {
    Check(macrosAgain[i]->Name == macros[i]->Name && macrosAgain[i]->KeyboardName == macros[i]->KeyboardName);
    Check(macrosAgain[i]->KeyCode == macros[i]->KeyCode && macrosAgain[i]->Action == macros[i]->Action);
    Check(macrosAgain[i]->Sequence == macros[i]->Sequence && macrosAgain[i]->SCEvent == macros[i]->SCEvent);
  }
  Check(absentAgain.size() == absent.size());
  for (size_t i = 0; i < absent.size(); ++i)
    Check(absentAgain[i].SystemID == absent[i].SystemID && absentAgain[i].Name == absent[i].Name);
  return 0;
}
