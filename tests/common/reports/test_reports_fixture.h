#pragma once
// The reports tests run inside one real Dorva-like main window over the test database (the
// forms fixture), with a counterparties list window as the active child: its dataset is the
// header, the lines, the filtered and the whole list of the reports.

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "f_parentchild.h"
#include "f_parentdlg.h"
#include "test_forms_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_reportfunctions.h"

namespace ReportsTest {

using namespace FormsTest;

class TfrmSampleCagents : public TfrmParentChild {
  Q_OBJECT
public:
  explicit TfrmSampleCagents(int documentType = 7) : FType(documentType) {
    setObjectName(QStringLiteral("frmSampleCagents"));
    setWindowTitle(QStringLiteral("Контрагенти"));
    fdsCagents = new TFbDataSet(GetMainForm()->fdbMain(), this);
    fdsCagents->setObjectName(QStringLiteral("fdsCagents"));
    fdsCagents->SetSelectSQL(QStringLiteral(
        "select ID, NAME, ALIAS, PHONE, EMAIL, EDRPOU from R_CONTRAGENTS where ID >= 900 order by ID"));
    Model = new TFbDataSetModel(fdsCagents, this);
    auto* grid = new TDBGrid(ContentArea());
    grid->setObjectName(QStringLiteral("edbCagents"));
    grid->SetModel(Model);
  }
  void InitializeForm() override {
    FDocumentType = FType;
    TfrmParentChild::InitializeForm();
    FDocumentName = QStringLiteral("Видаткова накладна № 7");
    fdsCagents->Open();
  }
  QAbstractItemModel* HeadersDS() const override { return Model; }
  QAbstractItemModel* HeaderDS() const override { return Model; }
  QAbstractItemModel* PrintingDS() const override { return Model; }
  QAbstractItemModel* FilteredDS() const override { return Model; }
  int GetExtCagent() override { return ExtCagent; }
  qint64 DocumentID() const override { return DocID; }
  void DocSavePos() override { ++SavePos; }
  void DocLoadPos() override { ++LoadPos; }

  TFbDataSet* fdsCagents;
  TFbDataSetModel* Model;
  int FType;
  int ExtCagent = 902;
  qint64 DocID = -1;
  int SavePos = 0, LoadPos = 0;
};

// A list window of the given type, active in the main window.
inline void CloseChildren();
inline TfrmSampleCagents* OpenCagents(int type = 7) {
  CloseChildren();
  auto* w = CreateForm<TfrmSampleCagents>(type);
  Main()->AddChildWindow(w);
  QCoreApplication::processEvents();
  return w;
}

inline void CloseChildren() {
  Main()->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs steps one after another while dlg is shown modally (each on a later event-loop turn).
inline void WhileModal(TfrmParentDlg* dlg, std::vector<std::function<void()>> steps) {
  auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto index = std::make_shared<size_t>(0);
  auto* timer = new QTimer(dlg);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, dlg, [=] {
    if (!dlg->IsModalRunning()) return;
    if (*index >= shared->size()) {
      timer->deleteLater();
      return;
    }
    (*shared)[(*index)++]();
  });
  timer->start();
}

// The next modal dialog of class T that opens gets the steps.
template <class T>
void OnNextDialog(std::vector<std::function<void(T*)>> steps) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<T*>(w);
      if (!dlg || !dlg->IsModalRunning()) continue;
      std::vector<std::function<void()>> bound;
      for (const auto& s : steps) bound.push_back([dlg, s] { s(dlg); });
      WhileModal(dlg, std::move(bound));
      timer->deleteLater();
      timer->stop();
      return;
    }
  });
  timer->start();
}

inline QString PdfText(const QString& file) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline QByteArray FileBytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stores a template with a fixed id (replacing one of that id).
inline void PutTemplate(int id, const QString& name, int doc, const QByteArray& body) {
  Exec(QStringLiteral("update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
                      "values (:ID, :N, :D, :B, 0) matching (ID)"),
       {{"ID", id}, {"N", name}, {"D", doc}, {"B", body}});
}

// A one-band list of the filtered rows.
inline QByteArray ListTemplate(const QString& extra = {}) {
  return (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Тест">
  <Page>
    <MasterData name="Rows" source="frdFiltered" height="6">
      <Text left="0" width="20" height="6">[frdFiltered."ID"]</Text>
      <Text left="20" width="100" height="6">[frdFiltered."NAME"]</Text>
    </MasterData>
    <ReportSummary height="6"><Text left="0" width="190" height="6">)") +
          extra + QStringLiteral(R"(</Text></ReportSummary>
  </Page>
</Report>)"))
      .toUtf8();
}

inline void SeedCagents() {
  static bool once = [] {
    Exec(QStringLiteral("update R_CONTRAGENTS set NAME = 'ТОВ Колос', EMAIL = 'kolos@example.test', "
                        "TEXT_EMAIL = 'Доброго дня! Накладна у додатку.' where ID = 902"));
    Exec(QStringLiteral("insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) values (903, 'ФОП Їжак', 'Їжак', 0, 0)"));
    return true;
  }();
  (void)once;
}

}  // namespace ReportsTest
