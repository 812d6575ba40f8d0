/*
 * Implements the file store with the C library and std::filesystem; the error_code overloads make
 * filesystem failures return false instead of throwing.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "model/FileStore.h"

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

bool StdFileStore::Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

FileReadResult StdFileStore::ReadAll(const std::string& path, std::size_t maxBytes) {
  FileReadResult result;
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    result.Error = std::strerror(errno);
    return result;
  }
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
    // Checked before appending, so Bytes never holds more than maxBytes; an over-size file reports
    // TooLarge with no bytes and no error text.
    if (result.Bytes.size() + n > maxBytes) {
      result.Result = FileReadResult::TooLarge;
      result.Bytes.clear();
      return result;
    }
    result.Bytes.append(buffer, n);
  }
  // fread returning 0 means either end of file or an error, and only ferror tells them apart.
  if (std::ferror(f.get())) {
    result.Error = "read error";
    result.Bytes.clear();
    return result;
  }
  result.Result = FileReadResult::Read;
  return result;
}

bool StdFileStore::WriteAll(const std::string& path, const std::string& bytes) {
  std::FILE* raw = std::fopen(path.c_str(), "wb");
  if (!raw) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
  // fflush and fclose run even after a short write, so the stream is always closed; the result is
  // true only when all three calls succeeded.
  ok = std::fflush(raw) == 0 && ok;
  ok = std::fclose(raw) == 0 && ok;
  return ok;
}

bool StdFileStore::Replace(const std::string& from, const std::string& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return !ec;
}

bool StdFileStore::Remove(const std::string& path) {
  std::error_code ec;
  return std::filesystem::remove(path, ec) && !ec;
}

std::string StdFileStore::WideToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A surrogate pair is one character, so one '?'.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
    // Other code units below 0x100 become the byte of the same value and the rest '?': U+00E9
    // gives 0xE9, U+20AC gives '?'.
    out += c < 0x100 ? static_cast<char>(c) : '?';
  }
  return out;
}
