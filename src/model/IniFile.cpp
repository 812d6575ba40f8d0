#include "model/IniFile.h"

#include "model/AsciiText.h"

#include <cstring>
#include <limits>

namespace {

// The characters the profile functions drop around lines, names and values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A NUL ends a stored name or value.
std::string_view CutAtNul(std::string_view s) {
  size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// A value enclosed in a matching pair of quotes reads without them.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The profile functions drop trailing spaces of a default value, keeping its first character.
std::string_view TrimDefault(std::string_view d) {
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return d;
}

// The form in which a value is stored so that reading gives it back unchanged.
std::string StoredForm(std::string_view value) {
  std::string stored(value);
  for (char& c : stored)
    if (c == '\r' || c == '\n') c = ' ';
  const bool changedByReading =
      !stored.empty() && (IsBlank(stored.front()) || IsBlank(stored.back()) || Unquote(stored).size() != stored.size());
  return changedByReading ? '"' + stored + '"' : stored;
}

}  // namespace

IniFile::IniFile() { Sections_.push_back(Section{}); }  // keys before any section header

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile ini;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // A section per 100 bytes and a few keys each are typical; reserving saves the regrowth.
  ini.Sections_.reserve(bytes.size() / 100 + 1);
  Section* current = &ini.Sections_.front();
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    const char* eol = p;
    while (eol < end && *eol != '\n' && *eol != '\r') ++eol;
    std::string_view line = Trim(std::string_view(p, static_cast<size_t>(eol - p)));
    p = eol + 1;
    if (line.empty()) continue;

    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos && close > 0) {
        const std::string_view name = Trim(line.substr(1, close - 1));
        const std::string_view cut = CutAtNul(name);
        current = &ini.AddSection(std::string(cut), cut.size() != name.size());
        continue;
      }
    }

    Key key;
    size_t eq = line.find('=');
    std::string_view rawName = line;
    if (eq != std::string_view::npos) {
      rawName = Trim(line.substr(0, eq));
      const std::string_view value = Trim(line.substr(eq + 1));
      key.Value = std::string(CutAtNul(value));
      key.ValueCut = key.Value.size() != value.size();
      key.HasValue = true;
    }
    // Consecutive keys without a name collapse into the first, as the profile functions keep them.
    if (rawName.empty() && !current->Keys.empty() && current->Keys.back().Name.empty()) continue;
    key.Name = std::string(CutAtNul(rawName));
    key.NameCut = key.Name.size() != rawName.size();
    current->Keys.push_back(std::move(key));
  }
  return ini;
}

IniFile::Section& IniFile::AddSection(std::string name, bool nameCut) {
  std::string folded = AsciiLowerCase(name);
  Sections_.push_back(Section{std::move(name), {}, nameCut, true});
  // The index keeps the first section of a name.
  Sections_.back().FirstOfName = Index_.emplace(std::move(folded), Sections_.size() - 1).second;
  return Sections_.back();
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  name = Trim(name);
  // The unnamed first section comes before any named one, so it wins for the empty name.
  if (name.empty()) return &Sections_.front();
  const Section& last = Sections_[LastFound_];
  if (LastFound_ != 0 && last.FirstOfName && EqualIgnoringAsciiCase(last.Name, name)) return &last;
  auto it = Index_.find(AsciiLowerCase(name));
  if (it == Index_.end()) return nullptr;
  LastFound_ = it->second;
  return &Sections_[it->second];
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

const IniFile::Key* IniFile::FindKey(const Section& section, std::string_view name) {
  name = Trim(name);
  for (const Key& k : section.Keys)
    if (EqualIgnoringAsciiCase(k.Name, name)) return &k;
  return nullptr;
}

bool IniFile::SectionPresent(std::string_view section) const {
  const Section* s = FindSection(section);
  if (!s) return false;
  for (const Key& k : s->Keys)
    if (k.HasValue && !k.Name.empty() && k.Name.front() != ';') return true;
  return false;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const Section* s = FindSection(section))
    for (const Key& k : s->Keys)
      if (k.HasValue && (k.Name.empty() || k.Name.front() != ';')) names.push_back(k.Name);
  return names;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (size_t i = 1; i < Sections_.size(); ++i)
    if (Sections_[i].FirstOfName) names.push_back(Sections_[i].Name);
  return names;
}

bool IniFile::HasValue(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  const Key* k = s ? FindKey(*s, key) : nullptr;
  return k && k->HasValue;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
  const Section* s = FindSection(section);
  const Key* k = s ? FindKey(*s, key) : nullptr;
  if (k && k->HasValue) return std::string(Unquote(k->Value));
  return std::string(Unquote(TrimDefault(defaultValue)));
}

bool IniFile::ParseInteger(std::string_view text, int32_t& value) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const std::optional<int32_t> parsed = ParseInt32(text, HexForms::ZeroX);
  if (parsed) value = *parsed;
  return parsed.has_value();
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const {
  const Section* s = FindSection(section);
  const Key* k = s ? FindKey(*s, key) : nullptr;
  if (!k || !k->HasValue) return defaultValue;
  int32_t value;
  return ParseInteger(Unquote(k->Value), value) ? value : defaultValue;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  Section* s = FindSection(section);
  if (!s) s = &AddSection(std::string(section));
  for (Key& k : s->Keys) {
    if (EqualIgnoringAsciiCase(k.Name, key)) {
      k.Value = StoredForm(value);
      k.HasValue = true;
      k.ValueCut = false;
      return;
    }
  }
  Key k;
  k.Name = std::string(key);
  k.Value = StoredForm(value);
  k.HasValue = true;
  s->Keys.push_back(std::move(k));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

bool IniFile::Empty() const {
  for (const Section& s : Sections_)
    if (!s.Keys.empty()) return false;
  return true;
}

std::string IniFile::Write() const {
  std::string out;
  if (Empty()) return out;
  size_t size = 0;
  for (const Section& s : Sections_) {
    size += s.Name.size() + 4;
    for (const Key& k : s.Keys) size += k.Name.size() + k.Value.size() + 3;
  }
  out.reserve(size);
  bool first = true;
  for (const Section& s : Sections_) {
    // The unnamed first section has no header; a later section with an empty name needs "[]"
    // so that it stays a section of its own.
    if (!first) {
      out += '[';
      out += s.Name;
      if (s.NameCut) out += '\0';
      out += "]\r\n";
    }
    first = false;
    for (const Key& k : s.Keys) {
      out += k.Name;
      if (k.NameCut) out += '\0';
      if (k.HasValue) {
        out += '=';
        out += k.Value;
        if (k.ValueCut) out += '\0';
      }
      out += "\r\n";
    }
  }
  // A first key whose name starts with the bytes of a byte-order mark would lose them on the
  // next read; an empty first line keeps them where the mark is not looked for.
  if (out.compare(0, 3, "\xEF\xBB\xBF") == 0) out.insert(0, "\r\n");
  return out;
}
