#pragma once

// The failure kinds that phases, host operations and the platform raise.
// Each carries a message that says what failed and where; `kind()` is the
// short name that a host prints in front of the message ("ValueError: ...").

#include <stdexcept>
#include <string>

namespace skyloft {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  virtual const char* kind() const noexcept { return "Error"; }
};

// Inconsistent inputs; the message is the one sentence the phase defines.
class ValueError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ValueError"; }
};

// A missing key, input or advanced setting; the message names it.
class KeyError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "KeyError"; }
};

// A value of the wrong kind for an operation.
class TypeError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "TypeError"; }
};

// A whole-number or floating conversion that the value does not allow; the
// message names the input or setting being converted.
class ConversionError : public TypeError {
 public:
  using TypeError::TypeError;
  const char* kind() const noexcept override { return "ConversionError"; }
};

class ZeroDivisionError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ZeroDivisionError"; }
};

// A document that is not valid JSON (or not valid UTF-8 when read strictly);
// the message names the file.
class JSONDecodeError : public ValueError {
 public:
  using ValueError::ValueError;
  const char* kind() const noexcept override { return "JSONDecodeError"; }
};

// A file or directory that cannot be read, listed or removed; the message
// names the path.
class FileError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "FileError"; }
};

// A module or a name that cannot be loaded from the host framework.
class ImportError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "ImportError"; }
};

// A host operation that the running host does not offer.
class NotProvidedError : public Error {
 public:
  using Error::Error;
  const char* kind() const noexcept override { return "NotProvidedError"; }
};

}  // namespace skyloft
