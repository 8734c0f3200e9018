// TIniFile: the settings file object, with the behaviour of the system's INI functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace forms {

// An INI file addressed by path. Creating the object does not touch the disk; every read
// opens and parses the file anew, every write rewrites it at once (as a TMemIniFile of that
// one write), nothing is cached or buffered. Section and key names match without regard to
// ASCII letter case; spaces around the names given here are ignored. Strings are UTF-8.
//
// Files are read as UTF-8 (with or without byte order mark), UTF-16 with byte order mark, or,
// when they are not valid UTF-8, as CP932 (the Japanese Windows code page). A write keeps the
// file's encoding and mark; a CP932 file becomes UTF-8 as a whole when the changed line has no
// CP932 form. New files are UTF-8 without mark, with CRLF line breaks. Files larger than
// 1 GiB are no settings file: they are not read (every key reads as its default) and not
// written.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  // The value as ReadString gives it. Hex for "0x"/"0X" followed by digits (3 or more
  // characters in all) or "$": up to 8 hex digits, wrapping to 32 bits ($FFFFFFFF is -1);
  // decimal otherwise, with an optional sign. Anything that does not convert or leaves the
  // 32-bit range gives `def`, and so does a missing file, section or key. Never throws.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;

  // The stored value (trimmed, one pair of outer quotes removed, ended by a NUL), at most 2047
  // characters (code points); `def` for a missing or unreadable file, section or key. Only the
  // first section of a name and its first key of a name count. Never throws.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;

  // Writes the value as decimal text.
  void WriteInteger(std::string_view section, std::string_view key, int value);

  // Creates the file, section and key as needed and replaces an existing value; every other
  // line survives byte for byte. A new key goes right after its section's last key, a new
  // section at the end; a replaced value keeps the key's spelling and the blanks around '='.
  // Throws EIniFileException, leaving the file as it was, when the write is refused or the
  // value holds a line break or NUL (or a name could not be read back as itself).
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // True when WriteString takes `value`: no line break, no NUL, valid UTF-8.
  static bool CanHoldValue(std::string_view value);

 private:
  std::string fileName_;
};

// Writes to an INI file that reach it together, in one replacement of the file. The writes
// are checked as they are made (they throw as TIniFile's would) and held in memory; nothing
// touches the disk until UpdateFile. That reads the file as it is then, applies the writes in
// their order, each as TIniFile's write would, and replaces the file once with the result
// (by ReplaceFileContents: atomically where it can, keeping links, owner and attributes), so
// the file is either as it was or holds every write. An update of the same file by another
// program waits meanwhile (FileUpdateLock). Writes not updated are dropped with the object.
class TMemIniFile {
 public:
  explicit TMemIniFile(std::string fileName);

  const std::string& FileName() const { return fileName_; }

  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Writes every held write to the file at once and forgets them. Throws EIniFileException,
  // leaving the file as it was and the writes held, when the file cannot take them.
  void UpdateFile();

 private:
  struct Write {
    std::string section;
    std::string key;
    std::string value;
  };

  std::string fileName_;
  std::vector<Write> writes_;
};

}  // namespace forms
