// Fuzz target: the settings file read as the program reads it, then one key written; the
// write must change no other line, and the value must read back.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzChecks.h"
#include "IniLines.h"
#include "forms/IniFiles.h"
#include "forms/TextEncoding.h"

namespace {

using forms::fuzz::Expect;
using Bytes = std::vector<std::uint8_t>;

struct Write {
  const char* section;
  const char* key;
  const char* value;
};

// What the program writes, plus a section no file has, and text that CP932 can hold.
constexpr std::array<Write, 4> kWrites{{
    {"Window", "Color", "3"},
    {"Window", "ImageFile", "/home/user/写真/cover.jpg"},
    {"Protect", "Protect", "mouse"},
    {"Fuzz Section", "New Key", "value"},
}};

// A folder of this process's own for the settings file, removed when the fuzzer exits.
class Workspace {
 public:
  Workspace()
      : folder_(std::filesystem::temp_directory_path() /
                ("orvanta-ini-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string SettingsPath() const { return (folder_ / "orvanta.ini").string(); }

 private:
  std::filesystem::path folder_;
};

const std::string& SettingsPath() {
  static const Workspace workspace;
  static const std::string path = workspace.SettingsPath();
  return path;
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Expect(out.good(), "the fuzz input could be stored");
}

void CheckRead(const std::string& value) {
  Expect(forms::IsValidUtf8(value), "a value reads as valid UTF-8");
  Expect(forms::Utf8Prefix(value, 2047).size() == value.size(), "a value holds <= 2047 characters");
  Expect(value.find('\0') == std::string::npos, "a value ends at a NUL");
}

// The file body without its byte order mark, cut to whole code units as the writer cuts it.
std::span<const std::uint8_t> Body(const Bytes& file, forms::TextEncoding encoding) {
  std::span<const std::uint8_t> body(file);
  body = body.subspan(forms::ByteOrderMark(encoding).size());
  return body.first(body.size() - body.size() % forms::CodeUnitSize(encoding));
}

Bytes AsBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void CheckLines(const Bytes& before, const Bytes& after, const char* key) {
  const auto oldEncoding = forms::DetectTextEncoding(before);
  const auto newEncoding = forms::DetectTextEncoding(after);
  auto problem = forms::fuzz::CheckOneKeyWritten(Body(before, oldEncoding),
                                                 Body(after, oldEncoding), oldEncoding, key);
  // A CP932 file may become UTF-8 as a whole: then its lines keep their text, not their bytes.
  if (problem && oldEncoding == forms::TextEncoding::kCp932 &&
      newEncoding == forms::TextEncoding::kUtf8) {
    problem = forms::fuzz::CheckOneKeyWritten(AsBytes(forms::DecodeText(before, oldEncoding)),
                                              after, newEncoding, key);
  }
  if (problem) {
    std::fprintf(stderr, "fuzz: writing %s changed the file wrongly: %s\n", key, problem->c_str());
    forms::fuzz::Violated("every line but the written key's survives a write");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = SettingsPath();
  WriteAll(path, data, size);
  forms::TIniFile ini(path);
  CheckRead(ini.ReadString("Window", "Color", ""));
  CheckRead(ini.ReadString("Window", "ImageFile", ""));
  CheckRead(ini.ReadString("Protect", "Protect", "none"));
  (void)ini.ReadInteger("Window", "Color", 0);

  const Write& write = kWrites[size == 0 ? 0 : data[0] % kWrites.size()];
  const Bytes before(data, data + size);
  // Valid names and values into a writable file: any exception is a fault and ends the run.
  ini.WriteString(write.section, write.key, write.value);
  CheckLines(before, ReadAll(path), write.key);
  Expect(ini.ReadString(write.section, write.key, "") == write.value, "a written value reads back");
  return 0;
}
