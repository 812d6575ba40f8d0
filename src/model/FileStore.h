#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// What reading a whole file gave.
struct FileReadResult {
  enum Outcome { Read, Failed, TooLarge };
  Outcome Result = Failed;
  std::string Bytes;  // the whole content (Read only)
  std::string Error;  // the system's reason (Failed only)
};

// The file operations the configuration needs, so that the load's and the save's failure paths
// (read-only folder, locked file, full disk, a file held open by another program) can be tried
// without a real failing disk. Paths are UTF-8, so that a folder name outside the ANSI code page
// reaches the file system intact.
class FileStore {
 public:
  virtual ~FileStore() = default;
  virtual bool Exists(const std::string& path) = 0;
  // The whole content; a file of more than `maxBytes` is not read at all.
  virtual FileReadResult ReadAll(const std::string& path, std::size_t maxBytes) = 0;
  // Creates or truncates the file, writes all bytes and flushes them to the disk.
  virtual bool WriteAll(const std::string& path, const std::string& bytes) = 0;
  // Puts `from` in the place of `to` in one step: a reader sees the old file or the new one.
  virtual bool Replace(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // UTF-16 text in the ANSI code page, with a stand-in for a character the code page lacks.
  virtual std::string WideToAnsi(std::u16string_view text) = 0;
};

// The standard library's file operations (used natively and by benchmarks). Its ANSI code page
// is Latin-1, with '?' for what Latin-1 lacks.
class StdFileStore final : public FileStore {
 public:
  bool Exists(const std::string& path) override;
  FileReadResult ReadAll(const std::string& path, std::size_t maxBytes) override;
  bool WriteAll(const std::string& path, const std::string& bytes) override;
  bool Replace(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  std::string WideToAnsi(std::u16string_view text) override;
};
