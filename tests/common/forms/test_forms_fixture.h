#pragma once
// One Dorva-like main window started for real against this executable's database; every case
// of the forms tests runs inside it. The connection is given as the program's own argument
// "dbname=...": the executable re-executes itself once with it (the start-up reads the
// kernel's argv).

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "testreexec.h"
#include "f_parentdlg.h"
#include "f_parentmain.h"
#include "testdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_messages.h"
#include "u_osshell.h"

namespace FormsTest {

struct TShownDocument {
  qint64 ID;
  int Type;
};

class TTestMain : public TfrmParentMain {
public:
  TTestMain() : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Дорва")) {}
  void ShowDocument(qint64 id, int dtype, const QDate&, const QDate&, int) override { Shown.push_back({id, dtype}); }
  void MakeDefaultConfig() override { ++DefaultConfigRuns; }
  std::vector<TShownDocument> Shown;
  int DefaultConfigRuns = 0;
};

using KorvenaTest::ReexecWithDatabase;

// Runs SQL on the main window's write transaction and commits.
inline void Exec(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  TfrmParentMain* main = GetMainForm();
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  q.SetSQL(sql);
  for (const auto& p : params) q.SetParam(p.first, p.second);
  q.ExecQuery();
  main->ftrWrite()->Commit();
}

inline QVariant Scalar(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  TfrmParentMain* main = GetMainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(sql);
  for (const auto& p : params) q.SetParam(p.first, p.second);
  q.ExecQuery();
  const QVariant v = q.Eof() ? QVariant() : q.Field(0).Value();
  q.Close();
  return v;
}

// Runs steps once the dialog's modal loop is running (each on its own turn of the loop).
inline void WhileModal(TfrmParentDlg* dlg, std::vector<std::function<void()>> steps) {
  auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto index = std::make_shared<size_t>(0);
  auto started = std::make_shared<bool>(false);
  auto* timer = new QTimer(dlg);
  timer->setObjectName("whileModal");
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, dlg, [=] {
    if (!dlg->IsModalRunning()) {
      if (*started) timer->deleteLater();  // the showing it was made for has ended
      return;
    }
    *started = true;
    if (*index >= shared->size()) {
      timer->deleteLater();
      return;
    }
    (*shared)[(*index)++]();
  });
  timer->start();
}

// ShowModal, then the drivers of that showing are dropped (they never reach the next one).
inline int RunModal(TfrmParentDlg* dlg) {
  const int result = dlg->ShowModal();
  for (QTimer* t : dlg->findChildren<QTimer*>("whileModal", Qt::FindDirectChildrenOnly)) delete t;
  return result;
}

inline std::unique_ptr<TTestMain>& MainHolder() {
  static std::unique_ptr<TTestMain> main;
  return main;
}

// Ends the main window while the application still exists.
inline void DestroyMain() {
  QList<QWidget*> dialogs;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("TfrmParentDlg")) dialogs << w;
  qDeleteAll(dialogs);
  MainHolder().reset();
}

// The main window shared by the cases of one executable.
inline TTestMain* Main() {
  std::unique_ptr<TTestMain>& main = MainHolder();
  if (!main) {
    const auto& db = KorvenaTest::TestDatabase();
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
        "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (901, 'Own company', 'Своя фірма', 1, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (902, 'Supplier', 'Постачальник', 0, 0); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
        "COMMIT;"));
    qputenv("KORVENA_DBUSER", db.User.toUtf8());
    qputenv("KORVENA_DBPASS", db.Password.toUtf8());
    main = CreateMainForm<TTestMain>();
    main->show();
  }
  return main.get();
}

}  // namespace FormsTest

// --- the sample list window: its data and hooks, nothing of the base's mechanics -----------

#include <QSplitter>
#include <QVBoxLayout>

#include "f_parentchild.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace FormsTest {

class TfrmSampleStorages : public TfrmParentChild {
  Q_OBJECT
public:
  explicit TfrmSampleStorages(int documentType = 1) : FType(documentType) {
    setObjectName(QStringLiteral("frmSampleStorages"));
    setWindowTitle(QStringLiteral("Склади"));
    fdsContents = new TFbDataSet(GetMainForm()->fdbMain(), this);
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
};

}  // namespace FormsTest
