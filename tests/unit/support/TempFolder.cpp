// Test helper: a fresh temporary folder.
#include "support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace forms::test {

namespace fs = std::filesystem;

// Claims a folder under a random name, trying up to 100 names, and gives its owner full rights
// again before removing it; the two free functions move whole files in binary mode.
TempFolder::TempFolder(const std::string& prefix) {
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = fs::temp_directory_path() / (prefix + "-" + std::to_string(seed()));
    // False means that the folder already existed, so another name is tried and no existing folder
    // is adopted; other failures throw.
    if (fs::create_directory(path_)) return;
  }
  throw std::runtime_error("no fresh temporary folder");
}

TempFolder::~TempFolder() {
  // A test may have taken the owner's rights away to make a write fail.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Taking an error code keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path.string());
}

}  // namespace forms::test
