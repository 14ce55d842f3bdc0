#pragma once
// Every case of the forms tests runs in a Dorva-like main window of its own, started for real
// on this executable's database and ended after the case, with a clock that moves only when
// the case moves it. The helpers the cases share live here.

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "forms/f_parentdlg.h"
#include "main/f_parentmain.h"
#include "testclock.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace FormsTest {

using KorvenaTest::OnNextDialog;
using KorvenaTest::RunModal;
using KorvenaTest::TManualClock;
using KorvenaTest::WhileModal;

struct TShownDocument {
  qint64 ID;
  int Type;
};

class TTestMain : public KorvenaTest::TBackOfficeTestMain {
 public:
  TTestMain() : TBackOfficeTestMain(QStringLiteral("Дорва")) {}
  void ShowDocument(qint64 id, int dtype, const QDate&, const QDate&, int) override {
    Shown.push_back({id, dtype});
  }
  void MakeDefaultConfig() override { ++DefaultConfigRuns; }
  std::vector<TShownDocument> Shown;
  int DefaultConfigRuns = 0;
};

// The rows every case finds: this computer's block, two counterparties, the work period.
inline void SeedOnce() {
  static const bool seeded = [] {
    KorvenaTest::InsertHostBlock();
    KorvenaTest::RunIsql(
        QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (901, "
                       "'Own company', 'Своя фірма', 1, 0); "
                       "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (902, "
                       "'Supplier', 'Постачальник', 0, 0); "
                       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
                       "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES "
                       "('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
                       "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// The running case's window and clock (null outside a case).
struct TCaseState {
  TTestMain* Main = nullptr;
  TManualClock* Clock = nullptr;
};
inline TCaseState& CaseState() {
  static TCaseState state;
  return state;
}

// The fixture of every windows case: a fresh main window and a manual clock, both gone after.
class TFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedOnce();
    FClock = std::make_unique<TManualClock>();
    FMain = CreateMainForm<TTestMain>(KorvenaTest::DatabaseInputs());
    KorvenaTest::LogInFixtureWorker(FMain.get());
    FMain->show();
    CaseState() = {FMain.get(), FClock.get()};
  }
  void TearDown() override {
    CaseState() = {};
    KorvenaTest::EndMainWindow(FMain);
    FClock.reset();
  }

 private:
  std::unique_ptr<TManualClock> FClock;
  std::unique_ptr<TTestMain> FMain;
};

// The running case's main window; fails the case outside one.
inline TTestMain* Main() {
  TTestMain* main = CaseState().Main;
  if (!main) {
    ADD_FAILURE() << "no main window: the case must use the TFormsTest fixture";
  }
  return main;
}

inline TManualClock& TestClock() { return *CaseState().Clock; }

// Runs SQL on the main window's write transaction and commits.
inline void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(sql);
  for (const auto& p : params) q.SetParam(p.first, p.second);
  q.ExecQuery();
  main->ftrWrite()->Commit();
}

inline QVariant Scalar(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  return TFbQuery::SelectValue(main->fdbMain(), main->ftrRead(), sql, params);
}

// A goods group written through the main window; its id.
inline int InsertGroup(const QString& name, int parent) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(QStringLiteral("INSERT INTO R_GROUPS (PARENT, NAME) VALUES (:P, :N) RETURNING ID"));
  q.SetParam(QStringLiteral("P"), parent);
  q.SetParam(QStringLiteral("N"), name);
  q.ExecQuery();
  const int id = q.Value("ID").toInt();
  q.Close();
  main->ftrWrite()->Commit();
  return id;
}

// The database's refusal of an action (its write rolled back), or empty when none came.
inline QString DbErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EFbError& e) {
    KorvenaTest::LivingContext().Main->ftrWrite()->RollbackNoThrow();
    return e.Message();
  }
  return {};
}

// A list window of class T made (FormCreate) with `args` (none: the main window's context
// for a window that takes one), added to the main window with its stored layout loaded.
template <class T, class... A>
T* OpenChild(A&&... args) {
  T* w = nullptr;
  if constexpr (sizeof...(A) == 0 && std::is_constructible_v<T, const TWindowContext&>)
    w = CreateForm<T>(TWindowContext::Of(Main()));
  else
    w = CreateForm<T>(std::forward<A>(args)...);
  Main()->AddChildWindow(w);
  w->LoadFormSettings();
  QCoreApplication::processEvents();
  return w;
}

inline void CloseAll() { KorvenaTest::CloseChildWindows(Main()); }

// The suites of the windows cases, each on the fixture.
using BaseForm = TFormsTest;
using DialogBase = TFormsTest;
using GridTools = TFormsTest;
using GroupDialogs = TFormsTest;
using ListWindow = TFormsTest;
using LoginDialog = TFormsTest;
using OptionsDialog = TFormsTest;
using PeriodDialog = TFormsTest;
using ProgressPanel = TFormsTest;

}  // namespace FormsTest

// --- the sample list window: its data and hooks, nothing of the base's mechanics -----------

#include <QSplitter>
#include <QVBoxLayout>

#include "forms/f_parentchild.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace FormsTest {

class TfrmSampleStorages : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmSampleStorages(int documentType = 1)
      : TfrmParentChild(KorvenaTest::LivingContext()), FType(documentType) {
    setObjectName(QStringLiteral("frmSampleStorages"));
    setWindowTitle(QStringLiteral("Склади"));
    fdsContents = new TFbDataSet(KorvenaTest::LivingContext().Main->fdbMain(), this);
    fdsContents->setObjectName(QStringLiteral("fdsContents"));
    fdsContents->SetSelectSQL(QStringLiteral("select ID, NAME from R_STORAGES order by ID"));
    auto* split = new QSplitter(Qt::Vertical, ContentArea());
    split->setObjectName(QStringLiteral("splContents"));
    edbContents = new TDBGrid(split);
    edbContents->setObjectName(QStringLiteral("edbContents"));
    edbContents->SetModel(new TFbDataSetModel(fdsContents, this));
    edbContents->AddColumn(QStringLiteral("ID"), QStringLiteral("Код"), 60);
    edbContents->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 200);
    pnlDetails = new QWidget(split);
    pnlDetails->setObjectName(QStringLiteral("pnlDetails"));
    (new QVBoxLayout(ContentArea()))->addWidget(split);
  }
  void InitializeForm() override {
    FDocumentType = FType;
    TfrmParentChild::InitializeForm();
  }
  void PeriodChanged() override {
    ++PeriodReloads;
    if (fdsContents->Active()) fdsContents->Close();
    fdsContents->Open();
  }
  void ReloadForm() override { ++Reloads; }
  void ProcessEvent(const QString& eventName, int eventCount) override {
    Events << eventName;
    TfrmParentChild::ProcessEvent(eventName, eventCount);
  }
  void ScanBarcode(const QString& code) override { Barcodes << code; }
  void ScanOtherCode(const QString& code) override { Others << code; }

  QWidget* ContentAreaForTests() const { return ContentArea(); }
  TFbDataSet* fdsContents;
  TDBGrid* edbContents;
  QWidget* pnlDetails;
  int FType;
  int PeriodReloads = 0;
  int Reloads = 0;
  QStringList Barcodes, Others;
  QStringList Events;  // the database events passed on to the window, in order
};

}  // namespace FormsTest
