// File operations on Windows, with UTF-16 paths so that any file name works.
#include "forms/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "forms/Exceptions.h"
#include "forms/LargeBuffers.h"
#include "forms/platform/win32/WideText.h"

namespace forms {
namespace {

// Owns a file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  HANDLE Get() const { return handle_; }
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    bool closed = true;
    if (Valid()) closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

std::string Describe(const std::string& what, const std::string& path, DWORD error) {
  return what + " \"" + path + "\": " + win32::SystemErrorText(error);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// --- Temporary files ---------------------------------------------------------------------

// A save writes its new file under a temporary name beside the old one: "." + the file's
// name + ".save-" + the saving process's id + "-" + eight hex digits + ".tmp". One whose
// process no longer runs was left by a save that died; the next save removes it. Nothing
// else beside the settings file is ever touched.
constexpr std::wstring_view kTemporaryTag = L".save-";
constexpr std::wstring_view kTemporaryEnd = L".tmp";
constexpr std::size_t kTemporaryHexDigits = 8;

std::size_t NameStart(const std::wstring& path) {
  const auto separator = path.find_last_of(L"\\/:");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

std::wstring TemporaryPrefix(const std::wstring& path) {
  return path.substr(0, NameStart(path)) + L"." + path.substr(NameStart(path)) +
         std::wstring(kTemporaryTag);
}

// The id of the process that made `candidate`, a file name without folder, when it is the
// name of a temporary file of `name`'s saves.
std::optional<DWORD> TemporaryOwner(std::wstring_view candidate, const std::wstring& name) {
  const std::wstring prefix = L"." + name + std::wstring(kTemporaryTag);
  if (candidate.size() <= prefix.size() + 1 + kTemporaryHexDigits + kTemporaryEnd.size() ||
      _wcsnicmp(candidate.data(), prefix.c_str(), prefix.size()) != 0 ||
      _wcsicmp(candidate.substr(candidate.size() - kTemporaryEnd.size()).data(),
               kTemporaryEnd.data()) != 0) {
    return std::nullopt;
  }
  auto middle = candidate.substr(prefix.size());
  middle.remove_suffix(kTemporaryEnd.size());
  const auto dash = middle.find(L'-');
  if (dash == 0 || dash > 10 || middle.size() - dash - 1 != kTemporaryHexDigits) {
    return std::nullopt;
  }
  std::uint64_t pid = 0;
  for (const wchar_t c : middle.substr(0, dash)) {
    if (c < L'0' || c > L'9') return std::nullopt;
    pid = pid * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  for (const wchar_t c : middle.substr(dash + 1)) {
    if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return std::nullopt;
  }
  if (pid > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<DWORD>(pid);
}

bool ProcessRuns(DWORD pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // not ours to ask
  DWORD code = 0;
  const bool runs = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  ::CloseHandle(process);
  return runs;
}

// Removes the temporary files of saves of `path` whose process has ended. Best effort: what
// cannot be removed (a save still holds it open) stays.
void RemoveStaleTemporaries(const std::wstring& path) {
  const std::wstring folder = path.substr(0, NameStart(path));
  const std::wstring name = path.substr(NameStart(path));
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((TemporaryPrefix(path) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const auto owner = TemporaryOwner(found.cFileName, name);
    if (owner && !ProcessRuns(*owner)) ::DeleteFileW((folder + found.cFileName).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// A new, empty file beside `path` that no one else has, named as above; CREATE_NEW refuses a
// name that exists, and no other process may open it while this save holds it.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned mixed = (counter++ * 2654435761u) ^ ::GetTickCount();
    wchar_t digits[kTemporaryHexDigits + 1] = {};
    for (std::size_t i = 0; i < kTemporaryHexDigits; ++i) {
      digits[i] = L"0123456789abcdef"[(mixed >> (4 * (kTemporaryHexDigits - 1 - i))) & 0xF];
    }
    temp = TemporaryPrefix(path) + std::to_wstring(::GetCurrentProcessId()) + L"-" + digits +
           std::wstring(kTemporaryEnd);
    const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// --- The file itself ---------------------------------------------------------------------

// Refuses to replace anything but a writable ordinary file. Returns the file's number of names
// (hard links) when it exists.
std::optional<DWORD> CheckReplaceable(const std::wstring& wide, const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw EWriteError(Describe("cannot write", path, error));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw EWriteError("cannot write \"" + path + "\": not a file");
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    throw EWriteError(Describe("cannot write", path, ERROR_ACCESS_DENIED));
  }
  // The file's access rights may still refuse writing: ask for write access without writing
  // (and for its attributes, to count its names).
  FileHandle probe(::CreateFileW(wide.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Valid()) throw EWriteError(Describe("cannot write", path, ::GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(probe.Get(), &info)) return 1;
  return info.nNumberOfLinks;
}

bool WriteAllAt(HANDLE file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data() + done, want, &put, nullptr)) return false;
    done += put;
  }
  return true;
}

bool SetLength(HANDLE file, std::uint64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// Rewrites the file itself: for a file under several names, or in a folder where no new file
// can take its place. The file is first made as long as the new contents, so a full disk
// refuses the write before any byte changes; a write that fails half-way puts the old bytes
// back.
void WriteInPlace(const std::string& path, const std::wstring& wide,
                  std::span<const std::uint8_t> contents) {
  FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) throw EWriteError(Describe("cannot write", path, ::GetLastError()));
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) {
    throw EWriteError(Describe("cannot write", path, ::GetLastError()));
  }
  ByteBuffer before(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  while (got < before.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(before.size() - got, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), before.data() + got, want, &read, nullptr)) {
      throw EWriteError(Describe("cannot write", path, ::GetLastError()));
    }
    if (read == 0) break;
    got += read;
  }
  before.resize(got);
  if (contents.size() > before.size() && !SetLength(file.Get(), contents.size())) {
    const DWORD error = ::GetLastError();
    SetLength(file.Get(), before.size());
    throw EWriteError(Describe("cannot write", path, error));
  }
  if (!WriteAllAt(file.Get(), 0, contents) || !SetLength(file.Get(), contents.size()) ||
      !::FlushFileBuffers(file.Get())) {
    const DWORD error = ::GetLastError();
    if (WriteAllAt(file.Get(), 0, before) && SetLength(file.Get(), before.size())) {
      ::FlushFileBuffers(file.Get());
    }
    throw EWriteError(Describe("cannot write", path, error));
  }
}

// Opens a file on disk of at most `maxBytes` for reading, with the given flags, and gives its
// size; throws EFOpenError or EReadError, naming the file, for anything else.
FileHandle OpenPlainFile(const std::string& path, std::size_t maxBytes, DWORD flags,
                         std::uint64_t& size) {
  const std::wstring wide = win32::ToWide(path);
  FileHandle file(
      ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!file.Valid()) throw EFOpenError(Describe("cannot open", path, ::GetLastError()));
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    throw EFOpenError("cannot open \"" + path + "\": not a file");
  }
  LARGE_INTEGER length{};
  if (!::GetFileSizeEx(file.Get(), &length)) {
    throw EReadError(Describe("cannot read", path, ::GetLastError()));
  }
  size = static_cast<std::uint64_t>(length.QuadPart);
  if (size > maxBytes) {
    throw EReadError("cannot read \"" + path + "\": larger than " + std::to_string(maxBytes) +
                     " bytes");
  }
  return file;
}

}  // namespace

ByteBuffer ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  std::uint64_t size = 0;
  const FileHandle file = OpenPlainFile(path, maxBytes, FILE_ATTRIBUTE_NORMAL, size);
  ByteBuffer bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) {
      throw EReadError(Describe("cannot read", path, ::GetLastError()));
    }
    if (got == 0) break;  // the file shrank while we read it
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

ReadOnlyFile::ReadOnlyFile(const std::string& path, std::size_t maxBytes) : path_(path) {
  FileHandle file = OpenPlainFile(path, maxBytes, FILE_FLAG_SEQUENTIAL_SCAN, size_);
  handle_ = reinterpret_cast<std::intptr_t>(file.Release());
}

ReadOnlyFile::~ReadOnlyFile() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::uint64_t at = offset + done;
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(at);
    position.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer.data() + done, want, &got,
                    &position)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw EReadError(Describe("cannot read", path_, error));
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Size and last write time only: the file's index would need the file opened.
std::optional<FileStamp> ReadFileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!::GetFileAttributesExW(win32::ToWide(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  const auto join = [](DWORD high, DWORD low) {
    return static_cast<std::uint64_t>(high) << 32 | low;
  };
  return FileStamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime)),
                   0, 0};
}

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> contents) {
  const std::wstring wide = win32::ToWide(path);
  const std::optional<DWORD> links = CheckReplaceable(wide, path);
  const bool existed = links.has_value();
  RemoveStaleTemporaries(wide);
  // A file under several names stays one file: only an in-place write changes all of them.
  if (existed && *links > 1) return WriteInPlace(path, wide, contents);

  std::wstring temp;
  FileHandle file(CreateTemporaryBeside(wide, temp));
  if (!file.Valid()) {
    const DWORD error = ::GetLastError();
    // A folder that takes no new file may still hold a file that takes writing.
    if (existed && error == ERROR_ACCESS_DENIED) return WriteInPlace(path, wide, contents);
    throw EWriteError(Describe("cannot write", path, error));
  }
  auto fail = [&](DWORD error) {
    file.Close();
    ::DeleteFileW(temp.c_str());
    throw EWriteError(Describe("cannot write", path, error));
  };
  if (!WriteAllAt(file.Get(), 0, contents)) fail(::GetLastError());
  if (!::FlushFileBuffers(file.Get())) fail(::GetLastError());
  if (!file.Close()) fail(::GetLastError());

  // Replacing keeps the old file's attributes and access rights; a new file takes the
  // folder's. Either way the old contents stay whole until the new ones are complete.
  const BOOL replaced = existed ? ::ReplaceFileW(wide.c_str(), temp.c_str(), nullptr,
                                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                : ::MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH);
  if (replaced) return;
  const DWORD error = ::GetLastError();
  // The old file is gone and the new one still has its temporary name: give it the right one
  // rather than lose both.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
      ::MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return;
  }
  ::DeleteFileW(temp.c_str());
  // The folder lets no file be removed from it or renamed into it: the file itself may still
  // take writing.
  if (existed && (error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED)) {
    return WriteInPlace(path, wide, contents);
  }
  throw EWriteError(Describe("cannot write", path, error));
}

// Saves of one file hold a mutex of the session named after the file's full path, in capitals
// (the file system ignores letter case). The name is a hash: a path may hold backslashes,
// which a mutex's name may not, and may be longer than a name can be.
FileUpdateLock::FileUpdateLock(const std::string& path) {
  const std::wstring wide = win32::ToWide(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return;
  full.resize(written);
  ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a over the UTF-16 code units
  for (const wchar_t unit : full) {
    hash = (hash ^ static_cast<std::uint16_t>(unit)) * 1099511628211ULL;
  }
  std::wstring name = L"Local\\orvanta.save.";
  for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 0xF];
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (!mutex) return;
  // A mutex its holder left by dying is handed on as abandoned: held all the same.
  constexpr DWORD kWaitMilliseconds = 5000;
  const DWORD waited = ::WaitForSingleObject(mutex, kWaitMilliseconds);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

FileUpdateLock::~FileUpdateLock() {
  if (handle_ == kNone) return;
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ::ReleaseMutex(mutex);
  ::CloseHandle(mutex);
}

std::string RunningProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Exception("cannot find the program file: " + win32::SystemErrorText(::GetLastError()));
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return win32::FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace forms
