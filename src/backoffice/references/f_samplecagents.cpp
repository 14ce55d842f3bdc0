#include "f_samplecagents.h"

#include <QMenu>
#include <QVBoxLayout>

#include "f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

namespace {
constexpr int kCounterpartiesDocType = 7;  // "Довідник контрагентів"
}

TfrmSampleCagents::TfrmSampleCagents(QWidget* parent) : TfrmParentChild(parent) {
  setObjectName(QStringLiteral("frmSampleCagents"));
  setWindowTitle(QStringLiteral("Контрагенти"));
  fdsContents = new TFbDataSet(GetMainForm()->fdbMain(), this);
  fdsContents->setObjectName(QStringLiteral("fdsContents"));
  fdsContents->SetSelectSQL(QStringLiteral(
      "select ID, NAME, ALIAS, ADRESS, PHONE, EMAIL, IPN, EDRPOU, CTYPE from R_CONTRAGENTS "
      "where coalesce(DELETED, 0) = 0 order by NAME"));
  edbContents = new TDBGrid(ContentArea());
  edbContents->setObjectName(QStringLiteral("edbContents"));
  edbContents->SetModel(new TFbDataSetModel(fdsContents, this));
  edbContents->SetReadOnly(true);
  const struct { const char* Field; const char* Caption; int Width; } columns[] = {
      {"ID", "ІД", 50},          {"NAME", "Назва", 260},  {"ALIAS", "Коротка назва", 160},
      {"ADRESS", "Адреса", 240}, {"PHONE", "Телефон", 120}, {"EMAIL", "Ел. пошта", 160},
      {"IPN", "ІПН", 100},       {"EDRPOU", "ЄДРПОУ", 90}, {"CTYPE", "Тип", 110}};
  for (const auto& c : columns)
    edbContents->AddColumn(QString::fromLatin1(c.Field), QString::fromUtf8(c.Caption), c.Width)->setProperty("Tag", 1);
  TDBGridColumn* type = edbContents->Column(QStringLiteral("CTYPE"));
  type->KeyList = {QStringLiteral("0"), QStringLiteral("1")};
  type->PickList = {QStringLiteral("Зовнішній"), QStringLiteral("Внутрішній")};
  (new QVBoxLayout(ContentArea()))->addWidget(edbContents);
}

void TfrmSampleCagents::InitializeForm() {
  FDocumentType = kCounterpartiesDocType;
  TfrmParentChild::InitializeForm();
  fdsContents->Open();
}

void TfrmSampleCagents::ReloadForm() { fdsContents->FullRefresh(); }

void TfrmSampleCagents::IntCagentChanged() { fdsContents->FullRefresh(); }

TfrmSampleCagents* OpenSampleCagents(TfrmParentMain* main) {
  auto* window = CreateForm<TfrmSampleCagents>();
  main->AddChildWindow(window);
  window->LoadFormSettings();
  return window;
}

void AddSampleCagentsMenu(TfrmParentMain* main, QMenu* menu) {
  QAction* action = menu->addAction(QStringLiteral("Контрагенти"));
  action->setObjectName(QStringLiteral("actSampleCagents"));
  QObject::connect(action, &QAction::triggered, main, [main] { OpenSampleCagents(main); });
}
