#pragma once
#include <string>
#include <string_view>

#include "model/FileStore.h"

// The configuration's file operations on Windows, through the wide functions. The new file is
// flushed to the disk before it replaces the old one, and the replacement is a single
// MoveFileEx, so after a crash or power loss the folder holds either the old file or the new
// one, never a part of either.
class Win32FileStore final : public FileStore {
 public:
  bool Exists(const std::string& path) override;
  FileReadResult ReadAll(const std::string& path, std::size_t maxBytes) override;
  bool WriteAll(const std::string& path, const std::string& bytes) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  // As the profile functions convert: the system's ANSI code page, '?' for what it lacks.
  std::string WideToAnsi(std::u16string_view text) override;
};

// Conversions between the UTF-8 paths of the store and the system's texts.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string WideToAnsiText(std::wstring_view text);
