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

// Replaces a file's contents atomically: the new contents go to a temporary file in the
// same folder, are flushed to disk, and are renamed over the old file, which keeps its
// permissions. The old file is thus either intact or fully replaced, never partial, even
// when the disk fills or the process dies mid-write. Throws EWriteError when any step is
// refused; the temporary file is then removed.
void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> contents);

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
