#pragma once
// Every reports case runs in a real Dorva-like main window of its own over the test database
// (the forms fixture), with a counterparties list window as the active child: its dataset is
// the header, the lines, the filtered and the whole list of the reports.

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include "forms/f_parentchild.h"
#include "forms/f_parentdlg.h"
#include "main/u_reportfunctions.h"
#include "test_forms_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace ReportsTest {

using namespace FormsTest;

class TfrmSampleCagents : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmSampleCagents(int documentType = 7)
      : TfrmParentChild(KorvenaTest::LivingContext()), FType(documentType) {
    setObjectName(QStringLiteral("frmSampleCagents"));
    setWindowTitle(QStringLiteral("Контрагенти"));
    fdsCagents = new TFbDataSet(KorvenaTest::LivingContext().Main->fdbMain(), this);
    fdsCagents->setObjectName(QStringLiteral("fdsCagents"));
    fdsCagents->SetSelectSQL(
        QStringLiteral("select ID, NAME, ALIAS, PHONE, EMAIL, EDRPOU from R_CONTRAGENTS where ID "
                       ">= 900 order by ID"));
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

inline void CloseChildren() { CloseAll(); }

// A list window of the given type, the only one in the main window.
inline TfrmSampleCagents* OpenCagents(int type = 7) {
  CloseChildren();
  auto* w = CreateForm<TfrmSampleCagents>(type);
  Main()->AddChildWindow(w);
  QCoreApplication::processEvents();
  return w;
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
  Exec(QStringLiteral(
           "update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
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
    Exec(
        QStringLiteral("update R_CONTRAGENTS set NAME = 'ТОВ Колос', EMAIL = 'kolos@example.test', "
                       "TEXT_EMAIL = 'Доброго дня! Накладна у додатку.' where ID = 902"));
    Exec(
        QStringLiteral("insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) values (903, "
                       "'ФОП Їжак', 'Їжак', 0, 0)"));
    return true;
  }();
  (void)once;
}

// The forms fixture with the counterparties of the reports.
class TReportsTest : public TFormsTest {
 protected:
  void SetUp() override {
    TFormsTest::SetUp();
    SeedCagents();
  }
};

using ExternalMailer = TReportsTest;
using Reports = TReportsTest;
using SMS = TReportsTest;
using StatusRest = TReportsTest;
using WindowOpeners = TReportsTest;

}  // namespace ReportsTest
