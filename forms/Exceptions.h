// The library's error model: typed exceptions, each with a clear message.
#pragma once

#include <stdexcept>
#include <string>

namespace forms {

// Base of every error the library raises.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file could not be opened (missing, unreadable, a folder).
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

// A file could be opened but not read to the end.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

// A file could not be written (read-only medium or folder, full disk, vanished folder).
class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

// The settings file object refused an operation (a refused write, a value that would
// break the file's line structure).
class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

// There is no display to show the windows on: none is named, or the one named cannot be
// reached.
class ENoDisplay : public Exception {
 public:
  using Exception::Exception;
};

// Picture data that is not of a supported kind, is malformed, or has an extension that no
// registered picture format claims.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// Picture data that is well-formed but larger than the library agrees to decode.
class EPictureTooLarge : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
};

}  // namespace forms
