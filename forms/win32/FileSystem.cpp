// File operations on Windows, with UTF-16 paths so that any file name works.
#include "forms/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "forms/Exceptions.h"
#include "forms/LargeBuffers.h"
#include "forms/win32/WideText.h"

namespace forms {
namespace {

// Owns a file handle.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The result matters to a writer, for whom a failed close is a failed write. The handle is
  // forgotten either way, so a second call, or the destructor after it, does nothing and a
  // repeated call returns true.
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

// Lets other programs keep reading, writing, renaming or deleting the file while it is open here,
// and lets the open succeed when they already hold it for writing.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A new, empty file beside `path` that no one else has: the name carries the process id and
// a counter, and CREATE_NEW refuses a name that exists.
HANDLE CreateTemporaryBeside(const std::wstring& path, std::wstring& temp) {
  // Atomic, so two threads saving at the same time draw different numbers.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "b.txt" in process 42 the first name is "b.txt.42-0.tmp". Being in the same folder, the
    // file can take the target's place by a rename on one volume.
    temp = path + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
    // Nothing is shared: no one can open the file until its handle is closed.
    const HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a taken name is worth another try; any other failure goes back at once with its error
    // code still set for the caller.
    if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Refuses to replace anything but a writable ordinary file; true when the file exists.
bool CheckReplaceable(const std::wstring& wide, const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // Only a missing file counts as new. A missing folder gives a different code
    // (ERROR_PATH_NOT_FOUND) and throws.
    if (error == ERROR_FILE_NOT_FOUND) return false;
    throw EWriteError(Describe("cannot write", path, error));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    throw EWriteError("cannot write \"" + path + "\": not a file");
  }
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    // No call has failed here, so the error code is supplied by hand to get the system's usual
    // wording.
    throw EWriteError(Describe("cannot write", path, ERROR_ACCESS_DENIED));
  }
  // The file's access rights may still refuse writing: ask for write access without writing.
  FileHandle probe(::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Valid()) throw EWriteError(Describe("cannot write", path, ::GetLastError()));
  return true;
}

}  // namespace

ByteBuffer ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  const std::wstring wide = win32::ToWide(path);
  FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) throw EFOpenError(Describe("cannot open", path, ::GetLastError()));
  // Device names such as NUL open like files but have no size to read by.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
    throw EFOpenError("cannot open \"" + path + "\": not a file");
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Get(), &size)) {
    throw EReadError(Describe("cannot read", path, ::GetLastError()));
  }
  // Checked before the buffer is allocated, and a file of exactly maxBytes still passes. As the
  // limit is a size_t, the size cast below cannot lose bits.
  if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    throw EReadError("cannot read \"" + path + "\": larger than " + std::to_string(maxBytes) +
                     " bytes");
  }
  ByteBuffer bytes(static_cast<std::size_t>(size.QuadPart));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // ReadFile counts in a DWORD, so large files go in pieces of at most 1 GiB: 2.5 GiB takes at
    // least three reads.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr)) {
      throw EReadError(Describe("cannot read", path, ::GetLastError()));
    }
    if (got == 0) break;  // the file shrank while we read it
    done += got;
  }
  // Drops the unread tail of a file that shrank. Bytes appended after the size was taken are not
  // read.
  bytes.resize(done);
  return bytes;
}

// Size and last write time only: the file's index would need the file opened.
std::optional<FileStamp> ReadFileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  // A missing or unreachable file and a folder all give an empty result; nothing is thrown for
  // them.
  if (!::GetFileAttributesExW(win32::ToWide(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  const auto join = [](DWORD high, DWORD low) {
    // Widened before the shift, which would otherwise lose the high half: high 1 and low 5 give
    // 4294967301.
    return static_cast<std::uint64_t>(high) << 32 | low;
  };
  return FileStamp{join(info.nFileSizeHigh, info.nFileSizeLow),
                   static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                  info.ftLastWriteTime.dwLowDateTime)),
                   0, 0};
}

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> contents) {
  const std::wstring wide = win32::ToWide(path);
  // Comes before the temporary file is made, so a refusal leaves nothing behind in the folder. The
  // answer also picks the way the new file is put in place at the end.
  const bool existed = CheckReplaceable(wide, path);

  std::wstring temp;
  FileHandle file(CreateTemporaryBeside(wide, temp));
  if (!file.Valid()) throw EWriteError(Describe("cannot write", path, ::GetLastError()));
  // Takes the error as an argument because closing and deleting may change the last error. The
  // handle must be closed first: it shares nothing, so the delete would fail while it is open. It
  // always throws, so no caller continues after it.
  auto fail = [&](DWORD error) {
    file.Close();
    ::DeleteFileW(temp.c_str());
    throw EWriteError(Describe("cannot write", path, error));
  };
  std::size_t done = 0;
  while (done < contents.size()) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(contents.size() - done, 1u << 30));
    DWORD put = 0;
    if (!::WriteFile(file.Get(), contents.data() + done, want, &put, nullptr)) {
      fail(::GetLastError());
    }
    done += put;
  }
  // The data goes to the disk before the file takes its final name, so that name does not come to
  // stand for contents still waiting in the cache.
  if (!::FlushFileBuffers(file.Get())) fail(::GetLastError());
  // An open handle without sharing would block the rename below.
  if (!file.Close()) fail(::GetLastError());

  // Replacing keeps the old file's attributes and access rights; a new file takes the
  // folder's. Either way the old contents stay whole until the new ones are complete.
  const BOOL replaced = existed ? ::ReplaceFileW(wide.c_str(), temp.c_str(), nullptr,
                                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                                : ::MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_WRITE_THROUGH);
  // A file that appeared at the path since the check makes the move fail rather than be
  // overwritten, as the move is not told to replace.
  if (!replaced) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    throw EWriteError(Describe("cannot write", path, error));
  }
}

std::string RunningProgramPath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Exception("cannot find the program file: " + win32::SystemErrorText(::GetLastError()));
    }
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // length proves it whole. The buffer grows from 260 characters to 520, 1040 and so on until it
    // is.
    if (length < buffer.size()) {
      buffer.resize(length);
      return win32::FromWide(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace forms
