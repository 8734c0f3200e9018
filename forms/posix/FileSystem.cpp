// File operations on POSIX systems.
#include "forms/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "forms/Exceptions.h"
#include "forms/LargeBuffers.h"

namespace forms {
namespace {

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { Close(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Close() {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string Describe(const std::string& what, const std::string& path, int error) {
  return what + " \"" + path + "\": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

ByteBuffer ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever; it has
  // no effect on the plain files read here, and anything else is refused below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) throw EFOpenError(Describe("cannot open", path, errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw EReadError(Describe("cannot read", path, errno));
  if (!S_ISREG(info.st_mode)) throw EFOpenError("cannot open \"" + path + "\": not a file");
  if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
    throw EReadError("cannot read \"" + path + "\": larger than " + std::to_string(maxBytes) +
                     " bytes");
  }
  ByteBuffer bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(Describe("cannot read", path, errno));
    if (got == 0) break;  // the file shrank while we read it
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

std::optional<FileStamp> ReadFileStamp(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileStamp{
      static_cast<std::uint64_t>(info.st_size),
      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
      static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> contents) {
  // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
  mode_t mode = 0666;
  struct stat old {};
  const bool existed = ::stat(path.c_str(), &old) == 0;
  if (existed) {
    if (!S_ISREG(old.st_mode)) throw EWriteError("cannot write \"" + path + "\": not a file");
    // A read-only file stays protected: the rename below would otherwise replace it. access()
    // grants root every write, so a file without any write bit counts as read-only by itself.
    if (::access(path.c_str(), W_OK) != 0) throw EWriteError(Describe("cannot write", path, errno));
    if ((old.st_mode & 0222) == 0) throw EWriteError(Describe("cannot write", path, EACCES));
    mode = old.st_mode & 07777;
  }

  std::string temp = path + ".XXXXXX";
  FileDescriptor file(::mkstemp(temp.data()));
  if (!file.Valid()) throw EWriteError(Describe("cannot write", path, errno));
  auto fail = [&](int error) {
    file.Close();
    ::unlink(temp.c_str());
    throw EWriteError(Describe("cannot write", path, error));
  };
  const mode_t umaskNow = ::umask(0);
  ::umask(umaskNow);
  if (::fchmod(file.Get(), existed ? mode : (mode & ~umaskNow)) != 0) fail(errno);
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t put = ::write(file.Get(), contents.data() + done, contents.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail(errno);
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(file.Get()) != 0) fail(errno);
  if (file.Close() != 0) fail(errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw EWriteError(Describe("cannot write", path, error));
  }
  // Make the rename itself durable; a failure here loses nothing already replaced.
  FileDescriptor folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) ::fsync(folder.Get());
}

std::string RunningProgramPath() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0)
      throw Exception(Describe("cannot find the program file", "/proc/self/exe", errno));
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace forms
