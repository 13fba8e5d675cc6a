// The engine's exception classes. Readers and writers report failures by result
// code; everything else in the engine raises one of these.
#pragma once

#include <stdexcept>
#include <string>

namespace lumaro {

// Base of every exception the engine raises.
class EWPError : public std::runtime_error {
 public:
  explicit EWPError(const std::string& message) : std::runtime_error(message) {}
};

// No reader or writer class of the given name, or one that is not usable.
class EWPIOClassError : public EWPError {
 public:
  using EWPError::EWPError;
};

// A general engine failure.
class EWPEngineError : public EWPError {
 public:
  using EWPError::EWPError;
};

// An operation that is not allowed in the current mode or without its prerequisites.
class EWPEngineModeError : public EWPEngineError {
 public:
  using EWPEngineError::EWPEngineError;
};

// A file could not be opened, read, written, renamed or removed.
class EWPFileError : public EWPError {
 public:
  using EWPError::EWPError;
};

}  // namespace lumaro
