/*
 * Writes a keyboard's name and system identifier into a configuration section.
 */
#include "model/Keyboard.h"

#include "model/IniFile.h"

void THIDKeyboard::SaveToIni(IniFile& file, const std::string& section) const {
  file.WriteString(section, "Name", Name);
  file.WriteString(section, "SystemID", SystemID);
}
