#pragma once
#include "model/FileStore.h"

// The configuration's file operations on Windows. The new file is flushed to the disk before it
// replaces the old one, and the replacement is a single MoveFileEx, so after a crash or power
// loss the folder holds either the old file or the new one, never a part of either.
class Win32FileStore final : public FileStore {
 public:
  bool Exists(const std::string& path) override;
  std::optional<std::string> ReadAll(const std::string& path) override;
  bool WriteAll(const std::string& path, const std::string& bytes) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
};
