#pragma once
// The silent refusal: code that stops an operation on purpose (the user said no, a check
// already told the user) throws EAbort; the application's handler neither shows nor logs it.
// It is deliberately not a std::exception, so that no catch (const std::exception&) meant for
// errors shows or logs it; a handler that must clean up catches EAbort (or ...) and rethrows.

class EAbort {
 public:
  const char* what() const noexcept { return "Operation aborted"; }
};
