// TIniFile: the settings file object, with the behaviour of the system's INI functions.
#pragma once

#include <string>
#include <string_view>

namespace forms {

// An INI file addressed by path. Creating the object does not touch the disk; every read
// opens and parses the file anew, every write rewrites it at once (atomically), nothing is
// cached or buffered. Section and key names match without regard to letter case.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // Hex for "0x"/"0X" followed by digits (3 or more characters in all) or "$"; decimal
  // otherwise, with an optional sign. Anything that does not convert or leaves the 32-bit
  // range gives `def`, and so does a missing file, section or key.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;

  // The stored value (trimmed, one pair of outer quotes removed), at most 2047 characters;
  // `def` for a missing file, section or key.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

  // Writes the value as decimal text.
  void WriteInteger(std::string_view section, std::string_view key, int value);

  // Creates the file, section and key as needed and replaces an existing value; every other
  // line survives byte for byte. Throws EIniFileException when the write is refused or the
  // value holds a line break.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string fileName_;
};

}  // namespace forms
