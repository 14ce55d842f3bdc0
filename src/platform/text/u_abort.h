#pragma once
// The silent refusal: code that stops an operation on purpose (the user said no, a check
// already told the user) throws EAbort; the application's handler neither shows nor logs it.

#include <exception>

class EAbort : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};
