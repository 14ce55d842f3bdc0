#pragma once
// The cases of the stock journals: each runs in a fresh main window (the forms fixture) with
// the goods and workers of the document base's cases, workers of every rights level with
// cards, and scripted answers to every message.

#include "doc_fixture.h"
#include "f_didelivery.h"

namespace JournalTest {

using namespace DocTest;

// Workers with cards 555001<rights> for rights 2 to 5 (71: rights 3, 72: rights 6 come
// from the document base's cases).
inline void SeedWorkersOnce() {
  static const bool seeded = [] {
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES "
                       "(82, 0, 'Оксана', 'Мельник', 2, 5550012); "
                       "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES "
                       "(83, 0, 'Андрій', 'Бондар', 3, 5550013); "
                       "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES "
                       "(84, 0, 'Марія', 'Ткач', 4, 5550014); "
                       "INSERT INTO R_WORKERS (ID, TTYPE, NAME, SURNAME, RIGHTS, CARD_NO) VALUES "
                       "(85, 0, 'Ірина', 'Шевчук', 5, 5550015); "
                       "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// While the returned timer lives, every modal dialog of class T that opens is counted and
// cancelled: a dialog that must not open fails the case instead of blocking it.
template <class T>
std::unique_ptr<QTimer> CancelEvery(int* opened) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(10);
  QObject::connect(timer.get(), &QTimer::timeout, [opened] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->IsModalRunning()) {
        ++*opened;
        d->CancelDialog();
      }
  });
  timer->start();
  return timer;
}

class TJournalTest : public TDocTest {
 protected:
  void SetUp() override {
    TDocTest::SetUp();
    SeedWorkersOnce();
    for (const char* table : {"c_eanserial", "s_printing", "m_doccalcs", "r_prices"})
      Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
  }
  // The delivery journal on supplier 902, positioned on doc when given.
  TfrmDIDelivery* OpenDelivery(int doc = 0) {
    TfrmDIDelivery* w = OpenChild<TfrmDIDelivery>();
    w->fdsContragents->Locate(QStringLiteral("ID"), 902);
    w->fdsHeaders->SyncWithMaster();
    if (doc > 0) {
      EXPECT_TRUE(w->fdsHeaders->Locate(QStringLiteral("ID"), doc));
      w->fdsContents->SyncWithMaster();
    }
    return w;
  }
  static void Commit(int doc) {
    Exec("update VW_INC_DELIVERY set COMMITED = 1 where ID = :D", {{"D", doc}});
  }
};

}  // namespace JournalTest
