#pragma once
#include <optional>
#include <string>

// The file operations the configuration needs, so that the save's failure paths (read-only
// folder, locked file, full disk) can be tried without a real failing disk.
class FileStore {
 public:
  virtual ~FileStore() = default;
  virtual bool Exists(const std::string& path) = 0;
  // The whole content, or nothing when the file cannot be read.
  virtual std::optional<std::string> ReadAll(const std::string& path) = 0;
  // Creates or truncates the file, writes all bytes and flushes them to the disk.
  virtual bool WriteAll(const std::string& path, const std::string& bytes) = 0;
  // Puts `from` in the place of `to` in one step: a reader sees the old file or the new one.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
};

// The standard library's file operations (used natively and by benchmarks).
class StdFileStore final : public FileStore {
 public:
  bool Exists(const std::string& path) override;
  std::optional<std::string> ReadAll(const std::string& path) override;
  bool WriteAll(const std::string& path, const std::string& bytes) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
};
