// File operations on POSIX systems.
#include "forms/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/Exceptions.h"
#include "forms/LargeBuffers.h"

namespace forms {
namespace {

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~FileDescriptor() { Close(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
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

[[noreturn]] void RefuseWrite(const std::string& path, int error) {
  throw EWriteError(Describe("cannot write", path, error));
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

// --- Which file a write changes ----------------------------------------------------------

// The file a write of `path` changes: `path` itself, or, where `path` is a symbolic link,
// the file the link finally leads to, so that the link stays and its target changes. Nothing
// when there is no such file yet; a link that leads nowhere is refused.
std::optional<std::string> ExistingTarget(const std::string& path) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) {
    if (errno == ENOENT) return std::nullopt;
    RefuseWrite(path, errno);
  }
  if (!S_ISLNK(entry.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) RefuseWrite(path, errno);
  return std::string(resolved.get());
}

// --- Temporary files ---------------------------------------------------------------------

// A save writes its new file under a temporary name beside the old one: "." + the file's name
// + ".save-" + eight letters or digits. While the save runs it holds a lock on that file; a
// file of that name that nobody holds was left by a save that died, and the next save removes
// it. Nothing else beside the settings file is ever touched.
constexpr std::string_view kTemporaryTag = ".save-";
constexpr std::string_view kTemporaryAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTemporaryRandomChars = 8;

std::string TemporaryPrefix(const std::string& name) {
  return "." + name + std::string(kTemporaryTag);
}

std::string NewTemporaryName(const std::string& name) {
  unsigned char random[kTemporaryRandomChars] = {};
  if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    // Without the system's random numbers the names only need to differ between saves.
    static unsigned counter = 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(::getpid()) << 32) ^ ++counter;
    for (auto& byte : random) {
      mixed = mixed * 6364136223846793005ULL + 1442695040888963407ULL;
      byte = static_cast<unsigned char>(mixed >> 56);
    }
  }
  std::string result = TemporaryPrefix(name);
  for (const unsigned char byte : random) {
    result += kTemporaryAlphabet[byte % kTemporaryAlphabet.size()];
  }
  return result;
}

bool IsTemporaryName(std::string_view candidate, const std::string& name) {
  const std::string prefix = TemporaryPrefix(name);
  if (candidate.size() != prefix.size() + kTemporaryRandomChars) return false;
  if (!candidate.starts_with(prefix)) return false;
  return candidate.substr(prefix.size()).find_first_not_of(kTemporaryAlphabet) ==
         std::string_view::npos;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary files of saves of `name` that died before they were done: those that
// no running save holds. Best effort: whatever cannot be looked at stays.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!IsTemporaryName(entry->d_name, name)) continue;
    const FileDescriptor candidate(
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    struct stat named {};
    if (!candidate.Valid() || ::fstat(candidate.Get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_nlink != 1) {
      continue;
    }
    if (::flock(candidate.Get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
    // Only the very file that was found free goes.
    if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(opened, named)) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
}

// Errors that say this folder or this file does not allow a new file to take the old one's
// place, while the old file itself may still accept writing.
bool RefusesReplacement(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV;
}

// The new file of a save: written in full and flushed before it gets a name (where the system
// has unnamed files) and held locked until it has taken the old file's place.
class Temporary {
 public:
  // Creates an empty temporary file in `folder` for the file `name`. Throws EWriteError for
  // `path`; returns an invalid one, with the reason in Refusal(), when the folder takes no
  // new file.
  static Temporary Create(const std::string& path, const std::string& folder,
                          const std::string& name, mode_t mode) {
    Temporary temp(folder, name);
#ifdef O_TMPFILE
    temp.file_ = FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    if (temp.file_.Valid()) {
      if (::flock(temp.file_.Get(), LOCK_EX) != 0) RefuseWrite(path, errno);
      return temp;
    }
    // Refused by a system or file system without unnamed files: a named one instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      if (!RefusesReplacement(errno)) RefuseWrite(path, errno);
      temp.refusal_ = errno;
      return temp;
    }
#endif
    temp.CreateNamed(path, mode);
    return temp;
  }

  Temporary(Temporary&&) = default;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() { Discard(); }

  bool Valid() const { return file_.Valid(); }
  int Refusal() const { return refusal_; }
  int Get() const { return file_.Get(); }

  // Gives the written file its name beside the old one (where it has none yet) and puts it in
  // the old one's place. Returns the error that refused the last step, or 0.
  int MoveTo(const std::string& path, const std::string& target) {
    if (named_.empty()) LinkUnnamed(path);
    if (::rename(Join(folder_, named_).c_str(), target.c_str()) != 0) return errno;
    named_.clear();
    return 0;
  }

  // Removes the file (it has not taken the old one's place) and lets go of it.
  void Discard() {
    if (!named_.empty()) ::unlink(Join(folder_, named_).c_str());
    named_.clear();
    file_.Close();
  }

  int Close() { return file_.Close(); }

 private:
  Temporary(std::string folder, std::string name)
      : folder_(std::move(folder)), name_(std::move(name)) {}

  // Where the system has no unnamed files: a new name, locked at once. A name that another
  // save's clean-up took in the moment between is given up for a fresh one.
  void CreateNamed(const std::string& path, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = NewTemporaryName(name_);
      const std::string full = Join(folder_, candidate);
      FileDescriptor file(
          ::open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (!file.Valid()) {
        if (errno == EEXIST) continue;
        if (!RefusesReplacement(errno)) RefuseWrite(path, errno);
        refusal_ = errno;
        return;
      }
      struct stat opened {};
      struct stat named {};
      if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(file.Get(), &opened) != 0 ||
          ::lstat(full.c_str(), &named) != 0 || !SameFile(opened, named)) {
        continue;
      }
      file_ = std::move(file);
      named_ = candidate;
      return;
    }
    RefuseWrite(path, EEXIST);
  }

  void LinkUnnamed(const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string candidate = NewTemporaryName(name_);
      const std::string full = Join(folder_, candidate);
      int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, full.c_str(), AT_SYMLINK_FOLLOW);
      if (linked != 0 && errno == ENOENT) {  // no /proc: the privileged way, where allowed
        linked = ::linkat(file_.Get(), "", AT_FDCWD, full.c_str(), AT_EMPTY_PATH);
      }
      if (linked == 0) {
        named_ = candidate;
        return;
      }
      if (errno != EEXIST) RefuseWrite(path, errno);
    }
    RefuseWrite(path, EEXIST);
  }

  std::string folder_;
  std::string name_;
  FileDescriptor file_;
  std::string named_;  // the file's name in the folder while it has one
  int refusal_ = 0;
};

// --- What the new file takes from the old one --------------------------------------------

// The names of a file's extended attributes; empty where the file system has none.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
  std::vector<char> list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};
      return std::nullopt;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return std::nullopt;  // grew in between: ask again
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::string attribute(list.data() + at);
    at += attribute.size() + 1;
    if (!attribute.empty()) names.push_back(attribute);
  }
  return names;
}

std::optional<std::vector<char>> AttributeValue(int fd, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// The extended attributes of `from`, access ACLs among them, set on `to`; what `to` got from
// its folder and `from` lacks is taken away again. False when one of them cannot be copied.
bool CopyAttributes(int from, int to) {
  const auto names = AttributeNames(from);
  if (!names) return false;
  for (const auto& name : *names) {
    const auto value = AttributeValue(from, name);
    if (!value || ::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) {
      return false;
    }
  }
  for (const auto& name : AttributeNames(to).value_or(std::vector<std::string>{})) {
    if (std::find(names->begin(), names->end(), name) == names->end()) {
      ::fremovexattr(to, name.c_str());
    }
  }
  return true;
}

// Gives the new file the old one's owner and group, extended attributes and mode. False when
// the saver may not (a file of another user's, an attribute only its owner may set).
bool CopyIdentity(int from, const struct stat& old, int to) {
  struct stat fresh {};
  if (::fstat(to, &fresh) != 0) return false;
  if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
      ::fchown(to, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  // The mode last: it also sets the ACL's mask, to what the old file's mode says it is.
  return CopyAttributes(from, to) && ::fchmod(to, old.st_mode & 07777) == 0;
}

// --- The two ways to write -----------------------------------------------------------------

// The file already open as `old` is the one to write.
struct OldFile {
  FileDescriptor file;
  struct stat info {};
};

// Writes `contents` to a new file beside `target` and renames it over `target`. Returns false,
// having changed nothing, when that is not possible here while keeping everything `old` has:
// the folder takes no new file, the saver may not give the new file the old one's owner or
// attributes, or the name cannot be replaced.
bool ReplaceAtomically(const std::string& path, const std::string& target, const OldFile* old,
                       std::span<const std::uint8_t> contents) {
  const std::string folder = FolderOf(target);
  // A new file gets the usual 0666 less the umask (and the folder's default ACL); a
  // replacement stays private until it has the old file's owner and mode.
  Temporary temp = Temporary::Create(path, folder, NameOf(target), old ? 0600 : 0666);
  if (!temp.Valid()) {
    if (old) return false;
    RefuseWrite(path, temp.Refusal());
  }
  if (old && !CopyIdentity(old->file.Get(), old->info, temp.Get())) return false;
  if (!WriteAll(temp.Get(), contents, 0) || ::fsync(temp.Get()) != 0) RefuseWrite(path, errno);
  if (const int error = temp.MoveTo(path, target); error != 0) {
    if (old && RefusesReplacement(error)) return false;
    RefuseWrite(path, error);
  }
  temp.Close();
  // Make the rename itself durable; a failure here loses nothing already replaced.
  const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
  return true;
}

// Makes sure the file has room for `size` bytes before any byte of it is overwritten, so that
// a full disk refuses the write while the old contents are still whole.
void Reserve(const std::string& path, const OldFile& old, std::size_t size) {
  const int fd = old.file.Get();
#ifdef FALLOC_FL_KEEP_SIZE
  // Room past the end, the length unchanged: a crash now leaves the old file as it was.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) return;
  if (errno != EOPNOTSUPP && errno != ENOSYS) RefuseWrite(path, errno);
#endif
  if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size)); error != 0) {
    if (::ftruncate(fd, old.info.st_size) != 0) {
      // The length could not be put back; the old bytes before it are whole all the same.
    }
    RefuseWrite(path, error);
  }
}

// Rewrites the open file itself: for a file under several names, or where no new file can
// take its place. The new length is reserved first, so a full disk refuses the write before
// anything changes; a write that fails half-way puts the old bytes back.
void WriteInPlace(const std::string& path, const OldFile& old,
                  std::span<const std::uint8_t> contents) {
  const int fd = old.file.Get();
  ByteBuffer before(static_cast<std::size_t>(old.info.st_size));
  std::size_t got = 0;
  while (got < before.size()) {
    const ssize_t read =
        ::pread(fd, before.data() + got, before.size() - got, static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) RefuseWrite(path, errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  before.resize(got);
  if (contents.size() > before.size()) Reserve(path, old, contents.size());
  const bool written = WriteAll(fd, contents, 0) &&
                       (contents.size() >= before.size() ||
                        ::ftruncate(fd, static_cast<off_t>(contents.size())) == 0) &&
                       ::fsync(fd) == 0;
  if (!written) {
    const int error = errno;
    if (WriteAll(fd, before, 0) && ::ftruncate(fd, static_cast<off_t>(before.size())) == 0) {
      ::fsync(fd);
    }
    RefuseWrite(path, error);
  }
}

// Opens a plain file of at most `maxBytes` for reading and gives its size; throws EFOpenError
// or EReadError, naming the file, for anything else.
FileDescriptor OpenPlainFile(const std::string& path, std::size_t maxBytes, std::uint64_t& size) {
  // Without O_NONBLOCK, opening a named pipe waits for a writer, possibly for ever; it has
  // no effect on the plain files read here, and anything else is refused below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.Valid()) throw EFOpenError(Describe("cannot open", path, errno));
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) throw EReadError(Describe("cannot read", path, errno));
  if (!S_ISREG(info.st_mode)) throw EFOpenError("cannot open \"" + path + "\": not a file");
  size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) {
    throw EReadError("cannot read \"" + path + "\": larger than " + std::to_string(maxBytes) +
                     " bytes");
  }
  return file;
}

}  // namespace

ByteBuffer ReadFileBytes(const std::string& path, std::size_t maxBytes) {
  std::uint64_t size = 0;
  const FileDescriptor file = OpenPlainFile(path, maxBytes, size);
  ByteBuffer bytes(static_cast<std::size_t>(size));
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

ReadOnlyFile::ReadOnlyFile(const std::string& path, std::size_t maxBytes) : path_(path) {
  FileDescriptor file = OpenPlainFile(path, maxBytes, size_);
  // Read mostly from front to back (or back to front), each byte once.
  ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  handle_ = file.Release();
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(handle_)); }

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t got = ::pread(static_cast<int>(handle_), buffer.data() + done,
                                buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError(Describe("cannot read", path_, errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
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
  const auto existing = ExistingTarget(path);
  const std::string target = existing.value_or(path);
  std::optional<OldFile> old;
  if (existing) {
    old.emplace();
    old->file = FileDescriptor(
        ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!old->file.Valid()) {
      if (errno == EISDIR) throw EWriteError("cannot write \"" + path + "\": not a file");
      RefuseWrite(path, errno);
    }
    if (::fstat(old->file.Get(), &old->info) != 0) RefuseWrite(path, errno);
    if (!S_ISREG(old->info.st_mode)) {
      throw EWriteError("cannot write \"" + path + "\": not a file");
    }
    // A read-only file stays protected. Root opens every file for writing, so a file without
    // any write bit counts as read-only by itself.
    if ((old->info.st_mode & 0222) == 0) RefuseWrite(path, EACCES);
  }
  RemoveStaleTemporaries(FolderOf(target), NameOf(target));
  // A file under several names stays one file: only an in-place write changes all of them.
  if (old && old->info.st_nlink > 1) return WriteInPlace(path, *old, contents);
  if (!ReplaceAtomically(path, target, old ? &*old : nullptr, contents)) {
    WriteInPlace(path, *old, contents);
  }
}

FileUpdateLock::FileUpdateLock(const std::string& path) {
  // Long enough for any save another program is in the middle of; a stopped one is not waited
  // for.
  constexpr int kWaitMilliseconds = 5000;
  constexpr int kPollMilliseconds = 5;
  for (int waited = 0; waited <= kWaitMilliseconds;) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    // No file yet, or none that can be opened: nothing to hold, the save finds out the rest.
    if (!file.Valid() || ::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      const timespec pause{0, kPollMilliseconds * 1000000L};
      ::nanosleep(&pause, nullptr);
      waited += kPollMilliseconds;
      continue;
    }
    // The file held must still be the one the name gives: a save that ran meanwhile put a new
    // file in its place, and that one is the one to hold.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
      handle_ = file.Release();
      return;
    }
    ++waited;
  }
}

FileUpdateLock::~FileUpdateLock() {
  if (handle_ != kNone) ::close(static_cast<int>(handle_));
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
