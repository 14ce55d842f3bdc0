#pragma once
// A broken contract inside the program (a caller used an object against its rules). It is an
// error of the code, not of the data or the user: the application's handler logs it as
// "Assert error. <message>" and shows nothing. Other std::logic_error types (invalid_argument,
// out_of_range) are general errors, not assertions.

#include <stdexcept>
#include <string>

class EAssertion : public std::logic_error {
 public:
  explicit EAssertion(const std::string& message) : std::logic_error(message) {}
};

// An object is not of the class the caller required (a checked cast failed). A general error
// for the application's handler (logged, nothing shown), not an assertion.
class EInvalidCast : public std::runtime_error {
 public:
  explicit EInvalidCast(const std::string& message) : std::runtime_error(message) {}
};
