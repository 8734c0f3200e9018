// The few file operations the library needs, with the library's exceptions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/LargeBuffers.h"

namespace forms {

// Reads a whole file. Throws EFOpenError when it cannot be opened (missing, a folder, no
// permission) and EReadError when it is larger than `maxBytes` or a read fails.
ByteBuffer ReadFileBytes(const std::string& path, std::size_t maxBytes);

// A file opened for reading a piece at a time: a large picture is decoded through a small
// window on its file instead of from a copy of all of it.
class ReadOnlyFile {
 public:
  // Throws EFOpenError when the file cannot be opened or is no plain file, and EReadError
  // when it is larger than `maxBytes`, as ReadFileBytes does.
  ReadOnlyFile(const std::string& path, std::size_t maxBytes);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The size when the file was opened.
  std::uint64_t Size() const { return size_; }
  // Reads into `buffer` from `offset` on and returns how many bytes were read: fewer than
  // asked only where the file ends (or has shrunk since it was opened). Throws EReadError.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

 private:
  std::string path_;
  std::intptr_t handle_;  // the system's handle for the open file
  std::uint64_t size_ = 0;
};

// Replaces a file's contents, keeping everything around the file. Where it can, atomically:
// the new contents go to a temporary file beside the file, are flushed to disk and renamed
// over it, so the file is either intact or fully replaced, even when the disk fills or the
// process dies mid-write; the new file takes the old one's owner, group, permissions and
// extended attributes (ACLs among them). A symbolic link stays: the file it leads to is the
// one replaced (a link leading nowhere is refused). Where no new file can take the old one's
// place while keeping all that (a file with several names, a folder that takes no new file,
// a file whose owner the saver cannot give away), the file is rewritten in place: the new
// length is reserved first, so a full disk refuses the write before a byte changes, and a
// write that fails half-way puts the old bytes back; only a crash in the middle can leave it
// mixed. A temporary file left by a save that died is removed by the next save. Throws
// EWriteError when the write is refused; the file is then as it was.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> contents);

// Held by a program while it reads a file, edits it and replaces it, so that two programs
// saving the same file at once do it one after the other, each from what the other wrote; the
// file never mixes their saves. It is advisory: only other holders wait. On POSIX systems it
// is a lock on the file itself (the file a symbolic link leads to), taken again on the new
// file when another save replaced the old one meanwhile; a file that does not exist yet is
// not held, and the last of two saves that create it wins whole. On Windows it is a mutex
// named after the file's full path. A holder that does not let go (a stopped process) is
// waited for a few seconds only: then the save goes on unheld, and the last replacement wins
// whole. Never throws.
class FileUpdateLock {
 public:
  explicit FileUpdateLock(const std::string& path);
  ~FileUpdateLock();
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;

  // Whether the lock is held: not where no lock was to be had (on POSIX systems, nor where
  // the file does not exist).
  bool Held() const { return handle_ != kNone; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;  // the system's handle of what is held
};

// What tells one version of a file from another: its size, its last write time and, where
// the system gives one cheaply, its identity on its disk.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file as it is now; nothing when it cannot be read or is no plain file.
std::optional<FileStamp> ReadFileStamp(const std::string& path);

// Full path of the running program file.
std::string RunningProgramPath();

}  // namespace forms
