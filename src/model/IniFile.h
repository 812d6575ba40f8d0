#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Raised when the configuration file cannot be written; the message names the file.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An INI (profile) file held in memory: parsed once from the file's bytes, written once back to
// bytes. Reading follows the Windows profile functions, so a file edited by hand or written by an
// older version reads the same as it always did:
//   - lines end at CR, LF or CRLF; blanks (tab, VT, FF, Ctrl-Z, space) around a line, around a
//     section name, after a key name and before a value are dropped; a UTF-8 byte-order mark at
//     the start is skipped; a NUL ends a name or value;
//   - "[name]" opens a section (the name runs to the last "]"); keys before any section belong to
//     a section with an empty name; a line without "=" is a key without a value, which reads as
//     missing but still hides later keys of the same name;
//   - section and key names match without regard to ASCII letter case; of several sections or
//     keys with the same name only the first counts;
//   - a value enclosed in a pair of matching single or double quotes reads without them.
// Values are read whole, whatever their length.
class IniFile {
 public:
  IniFile();
  static IniFile Parse(std::string_view bytes);
  // The whole file: sections and keys in order, CRLF line ends. Empty when no section has a key.
  std::string Write() const;
  bool Empty() const;

  // True when the section holds at least one key with a value and a name (comments, starting
  // with ';', do not count).
  bool SectionPresent(std::string_view section) const;
  // The names the profile functions list for a section: keys with a value, comments left out.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The names of the sections a lookup can find, in file order (the first of each name).
  std::vector<std::string> SectionNames() const;
  // True when the key is there with a value (ReadString would not give the default).
  bool HasValue(std::string_view section, std::string_view key) const;

  // The value, or `defaultValue` when the key is missing or has no value. The default is treated
  // as the profile functions treat it: trailing spaces dropped, enclosing quotes removed.
  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // The value read as a signed 32-bit integer, decimal or with "0x"/"0X" hexadecimal; blanks
  // around it are allowed. The default when the key is missing or the text is not such a number.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;

  // Sets the value of the first key of that name, or appends the key at the end of its section,
  // or appends the section at the end of the file. ReadString gives the value back exactly:
  // a value that reading would change (blanks at either end, a pair of enclosing quotes) is
  // stored enclosed in double quotes, and a line break, which would end the line, is stored as
  // a space.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  // Reads a text as ReadInteger does; false when it is not such a number.
  static bool ParseInteger(std::string_view text, int32_t& value);

 private:
  struct Key {
    std::string Name;
    std::string Value;
    bool HasValue = false;
    // Cut at a NUL when read: written back with a NUL after it, so blanks before the NUL
    // survive the next read and the file reads the same.
    bool NameCut = false, ValueCut = false;
  };
  struct Section {
    std::string Name;
    std::vector<Key> Keys;
    bool NameCut = false;
    bool FirstOfName = true;  // the one a lookup by this name finds
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  static const Key* FindKey(const Section& section, std::string_view name);
  Section& AddSection(std::string name, bool nameCut = false);

  // The first section counts: the index maps a folded name to the first section of that name.
  std::vector<Section> Sections_;
  std::unordered_map<std::string, size_t> Index_;
  // Records are read key after key from one section: the last section found is tried first.
  mutable size_t LastFound_ = 0;
};
