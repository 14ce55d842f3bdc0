#pragma once
// TFbStatus: the status of client calls, given back to the client library when it goes out of
// scope, so that neither a throw nor an early return leaks it and no call site disposes by hand.
#include <firebird/Interface.h>

namespace FbDetail {

class TFbStatus : public Firebird::CheckStatusWrapper {
 public:
  explicit TFbStatus(Firebird::IMaster* master)
      : Firebird::CheckStatusWrapper(master->getStatus()) {}
  ~TFbStatus() { dispose(); }
  TFbStatus(const TFbStatus&) = delete;
  TFbStatus& operator=(const TFbStatus&) = delete;

  bool Failed() const { return (getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
};

}  // namespace FbDetail
