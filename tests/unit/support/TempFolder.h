// Test helpers: a fresh folder under the system's temporary folder, removed with everything
// in it when the object goes, and a file's bytes read and written whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace forms::test {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "orvanta-test");
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file's bytes, all of them (empty when it cannot be read).
std::string ReadAll(const std::filesystem::path& path);
// Replaces a fixture file's bytes; throws when it cannot.
void WriteAll(const std::filesystem::path& path, std::string_view bytes);

}  // namespace forms::test
