// Test helper: a tmpfs in a private mount namespace.
#include "support/ScratchMount.h"

#ifndef _WIN32

#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace forms::test {

// Creates the folder, gives the process a private mount namespace and mounts the tmpfs there,
// recording in `mounted_` whether the destructor has anything to detach.
ScratchMount::ScratchMount(const std::filesystem::path& folder, std::size_t sizeBytes)
    : folder_(folder) {
  std::filesystem::create_directory(folder_);
  // Being static, this runs once and later mounts reuse its result. It must precede the tmpfs
  // mount, which could otherwise propagate outside.
  static const bool privateNamespace =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  const std::string options = "size=" + std::to_string(sizeBytes);
  mounted_ =
      privateNamespace && ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScratchMount::~ScratchMount() {
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

bool ScratchMount::MakeReadOnly() const {
  return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace forms::test

#endif  // _WIN32
