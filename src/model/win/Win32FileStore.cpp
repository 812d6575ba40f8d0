/*
 * Implements the file store on Windows: each UTF-8 path is converted to UTF-16 for the wide
 * functions, handles are closed by a unique_ptr deleter, reads take a bounded snapshot, and writes
 * are flushed and closed before Replace renames them over the target.
 */
#include "model/win/Win32FileStore.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// A failed open becomes a null handle, so callers test !file and still find the cause in
// GetLastError.
FileHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  HANDLE h = CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The system's text for an error, in the ANSI code page.
std::string ErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // FormatMessage allocates the text itself, which LocalFree releases; when it finds no text the
  // result is "error " and the number, such as "error 5".
  std::string result = length && text ? std::string(text, length) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  return result;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  // The first call counts the UTF-16 units and the second fills them; a failed count of 0 gives an
  // empty string.
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string WideToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string WideToAnsiText(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  // Converts to the ANSI code page, so characters it lacks come out as its default character.
  std::string ansi(static_cast<size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

bool Win32FileStore::Exists(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
  // Directories do not count as existing files.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileReadResult Win32FileStore::ReadAll(const std::string& path, std::size_t maxBytes) {
  FileReadResult result;
  // Others may go on writing or renaming it; we only take a snapshot.
  FileHandle file = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!file) {
    result.Error = ErrorText(GetLastError());
    return result;
  }
  LARGE_INTEGER size{};
  // When the size cannot be read the check is skipped, and the limit in the loop below still
  // applies.
  if (GetFileSizeEx(file.get(), &size) && static_cast<unsigned long long>(size.QuadPart) > maxBytes) {
    result.Result = FileReadResult::TooLarge;
    return result;
  }
  if (size.QuadPart > 0) result.Bytes.reserve(static_cast<size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
      result.Error = ErrorText(GetLastError());
      result.Bytes.clear();
      return result;
    }
    // ReadFile succeeding with 0 bytes marks the end of the file.
    if (read == 0) break;
    if (result.Bytes.size() + read > maxBytes) {  // it grew while we read it
      result.Result = FileReadResult::TooLarge;
      result.Bytes.clear();
      return result;
    }
    result.Bytes.append(buffer, read);
  }
  result.Result = FileReadResult::Read;
  return result;
}

bool Win32FileStore::WriteAll(const std::string& path, const std::string& bytes) {
  // No sharing while writing; CREATE_ALWAYS empties an existing file before the new bytes go in.
  FileHandle file = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (!file) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // At most 1 MiB (1048576 bytes) per WriteFile keeps each count within a DWORD; 2.5 MiB takes
    // three calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    // A call that writes nothing counts as failure, so the loop cannot spin; returning closes the
    // handle through the deleter.
    if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  if (!FlushFileBuffers(file.get())) return false;
  // Released so the result of CloseHandle can be reported; a failed close makes the write fail.
  HANDLE raw = file.release();
  return CloseHandle(raw) != FALSE;
}

bool Win32FileStore::Replace(const std::string& from, const std::string& to) {
  const std::wstring target = Utf8ToWide(to);
  // Windows refuses to replace a read-only file, Wine does not: refuse it everywhere, so the
  // user's write protection holds.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // A missing target gives INVALID_FILE_ATTRIBUTES and the move goes ahead; the set error gives
  // the caller the same access denial Windows reports.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
  return MoveFileExW(Utf8ToWide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         FALSE;
}

bool Win32FileStore::Remove(const std::string& path) { return DeleteFileW(Utf8ToWide(path).c_str()) != FALSE; }

std::string Win32FileStore::WideToAnsi(std::u16string_view text) {
  // The cast holds only because wchar_t is 16-bit on Windows; the assertion stops the build
  // anywhere else.
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 is the wide text of Windows");
  return WideToAnsiText(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}
