// Mounts in a private namespace, undone when the test is over.
#include "support/ScratchMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace forms::e2e {

// Moves the test process into its own mount namespace and lays mounts there, each owned by an
// object that detaches it when destroyed. The factories do not throw when mounting fails;
// Mounted() tells the outcome. A writable view has to be made after the read-only view of its
// folder, which would otherwise cover it.
bool ScratchMount::Available() {
  // The static runs this once and remembers a failure too. Marking the whole tree private keeps
  // later mounts from spreading to the namespace the process came from.
  static const bool entered = ::unshare(CLONE_NEWNS) == 0 &&
                              ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return entered;
}

ScratchMount ScratchMount::Tmpfs(const std::filesystem::path& folder, std::size_t size_bytes) {
  ScratchMount mount(folder);
  const std::string options = "size=" + std::to_string(size_bytes);
  // Available() comes first, so nothing is mounted unless the private namespace was entered.
  mount.mounted_ =
      Available() && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  return mount;
}

ScratchMount ScratchMount::ReadOnlyView(const std::filesystem::path& folder) {
  ScratchMount mount(folder);
  if (!Available() || ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return mount;
  }
  mount.mounted_ = true;  // undone by the destructor even if the next step fails
  // Linux ignores the read-only flag on the call that creates a bind mount, so it takes a second,
  // remounting call.
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    ::umount2(folder.c_str(), MNT_DETACH);
    mount.mounted_ = false;
  }
  return mount;
}

ScratchMount ScratchMount::WritableView(const std::filesystem::path& file) {
  ScratchMount mount(file);
  // A bind mount starts with the flags of the mount it comes from: made writable afterwards.
  if (!Available() || ::mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return mount;
  }
  mount.mounted_ = true;
  // Remounting without MS_RDONLY is what clears an inherited read-only flag.
  if (::mount(nullptr, file.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0) {
    ::umount2(file.c_str(), MNT_DETACH);
    mount.mounted_ = false;
  }
  return mount;
}

ScratchMount::ScratchMount(ScratchMount&& other) noexcept
    : folder_(std::move(other.folder_)), mounted_(other.mounted_) {
  // The moved-from object must not detach the mount that now belongs to this one.
  other.mounted_ = false;
}

ScratchMount::~ScratchMount() {
  // A lazy detach succeeds even while files on the mount are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool FillFileSystem(const std::filesystem::path& folder) {
  const auto filler = folder / "filler";
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // A file system too full to create the file already counts as filled.
  if (fd < 0) return errno == ENOSPC;
  const std::vector<char> block(4096, 'x');
  int error = 0;
  for (;;) {
    const ssize_t put = ::write(fd, block.data(), block.size());
    // A short write is no error: the loop goes on until a write fails, and an interrupted one is
    // repeated.
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  // Stopping for another reason, such as a file size limit, gives false. The filler file stays,
  // since removing it would free the space.
  return error == ENOSPC;
}

}  // namespace forms::e2e
