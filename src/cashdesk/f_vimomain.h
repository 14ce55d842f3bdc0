#pragma once
// Korvena: каса: the cash desk's main window. Its after-load step starts the
// database-message poll (the cash desk receives database messages by this poll only).

#include "f_parentmain.h"

class TfrmVimoMain : public TfrmParentMain {
  Q_OBJECT

public:
  // The program's windows (none of its own yet); walked by the schema test too.
  static void RegisterWindows(TWindowRegistry& registry);
  explicit TfrmVimoMain(QWidget* parent = nullptr);

  void DoStuffAfterLoad() override;

private:
  // The sale screen's steps after load: receipts left open on earlier days, the
  // favourites, a fiscal shift left open from an earlier day, the fiscal queue's kick.
  // They come with the sale screen and the fiscal queue.
  void CheckPrevChecks();
  void FavRestore();
  void OfferOldShiftClose();
  void DrainRROQueue();
};
