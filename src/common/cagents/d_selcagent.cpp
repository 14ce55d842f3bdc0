/*
 * Offers the counterparties that are not deleted, for picking one or marking several. OpenList
 * builds the query from kCagentSelect and the type filter, and ReopenKeeping runs it again when
 * the filter or the data changes. The single choice is simply the dataset's current row, which the
 * getters read and SetCID or SetCEAN8 move. Marks are held twice, in FMarked for quick lookup by
 * id and in FList for their order, and SetCList and SetMultiCheck change both together. ShowModal
 * clears the marks, so marks set before it are lost, while the filter is kept.
 */
#include "cagents/d_selcagent.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "cagents/d_addcagent.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "ui/u_commands.h"

namespace {
// The "Всі" row (−1) is no counterparty to pick: picking it would change nothing.
const QString kCagentSelect = QStringLiteral(
    "select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, IPN, EDRPOU, CERTIFICATE, LICENSE, CTYPE, "
    "CODE_EAN8, MEM_DATE "
    "from R_CONTRAGENTS where DELETED = 0 and ID >= 0%1 order by CTYPE, ALIAS");
}  // namespace

// The dataset is set up but left closed; the first setter that needs rows, or ShowModal, opens it.
TdlgSelCAgent::TdlgSelCAgent(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelCAgent"));
  setWindowTitle(QStringLiteral("Виберіть контрагента"));
  fdsCAgents = new TFbDataSet(Context().Database, this);
  fdsCAgents->setObjectName(QStringLiteral("fdsCAgents"));
  fdsCAgents->SetSelectSQL(kCagentSelect.arg(QString()));
  fdsCAgents->SetKeyField(QStringLiteral("ID"));
  // The mark is the dialog's, by id: no column of the table, never posted.
  fdsCAgents->AddCalculatedField(
      QStringLiteral("MULTICHECK"), [this](const TFbDataSet& ds, int row) {
        // Looks up the ID of the row asked for, not of the current row, since the grid draws many
        // rows. With FMarked holding 5, the row with ID 5 gives 1 and the others 0.
        return QVariant(
            FMarked.contains(ds.Value(row, ds.FieldIndex(QStringLiteral("ID"))).toInt()) ? 1 : 0);
      });
  edbCAgents = new TDBGrid(ClientArea());
  edbCAgents->setObjectName(QStringLiteral("edbCAgents"));
  edbCAgents->SetModel(new TFbDataSetModel(fdsCAgents, this));
  const struct {
    const char* Field;
    const char* Title;
    bool Visible;
  } columns[] = {{"MULTICHECK", "Вибрати", true},
                 {"ID", "ІД", false},
                 {"NAME", "Назва к/агента", false},
                 {"ALIAS", "Робоча назва", true},
                 {"ADRESS", "Адреса", false},
                 {"PHONE", "Телефон", false},
                 {"PHAX", "Факс", false},
                 {"EMAIL", "Е-пошта", false},
                 {"IPN", "ІПН", false},
                 {"EDRPOU", "ЄДРПОУ", false},
                 {"CERTIFICATE", "Свідоцтво", false},
                 {"LICENSE", "Ліцензія", false},
                 {"CTYPE", "Тип к/агента", false},
                 {"CODE_EAN8", "Код", false},
                 {"MEM_DATE", "Пам'ятна дата", false}};
  // The titles are UTF-8 and need fromUtf8, as Latin-1 would garble the Cyrillic; the field names
  // are plain ASCII.
  for (const auto& c : columns) {
    TDBGridColumn* col =
        edbCAgents->AddColumn(QLatin1String(c.Field), QString::fromUtf8(c.Title),
                              QLatin1String(c.Field) == QLatin1String("MULTICHECK") ? 60 : 200);
    col->Visible = c.Visible;
  }
  edbCAgents->Column(QStringLiteral("MULTICHECK"))->CheckBox = true;
  edbCAgents->Column(QStringLiteral("MULTICHECK"))->ReadOnly = true;
  // A click on the mark cell toggles it (the mark is no dataset value to edit in place).
  connect(edbCAgents->View(), &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
    if (edbCAgents->CurrentField() != QLatin1String("MULTICHECK") || !fdsCAgents->Active() ||
        fdsCAgents->IsEmpty())
      return;
    const int id = CID();
    SetMultiCheck(id, FMarked.contains(id) ? 0 : 1);
  });
  static const TCommand<TdlgSelCAgent> kCommands[] = {
      {.Name = "btnAddCAgent",
       .Caption = "+",
       .Hint = "Додати нового контрагента",
       .Click = &TdlgSelCAgent::btnAddCAgentClick,
       .Button = &TdlgSelCAgent::btnAddCAgent},
  };
  // Has to run before the layout is filled: it sets btnAddCAgent through the member pointer in
  // kCommands, and addWidget below uses that button.
  AddCommandButtons<TdlgSelCAgent>(this, ClientArea(), nullptr, kCommands);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(btnAddCAgent, 0, Qt::AlignLeft);
  layout->addWidget(edbCAgents, 1);
}

// −1 means a closed or empty list. It cannot be mistaken for a row, because the query admits only
// ids from 0 up, and ReopenKeeping takes it as "no row to look for".
int TdlgSelCAgent::CID() const {
  return fdsCAgents->Active() && !fdsCAgents->IsEmpty()
             ? fdsCAgents->FieldValue(QStringLiteral("ID")).toInt()
             : -1;
}
// Empty both without a current row and for a blank name; CID tells the two apart. The other text
// getters behave alike.
QString TdlgSelCAgent::CName() const {
  return fdsCAgents->Active() && !fdsCAgents->IsEmpty()
             ? fdsCAgents->FieldValue(QStringLiteral("NAME")).toString()
             : QString();
}
QString TdlgSelCAgent::CAlias() const {
  return fdsCAgents->Active() && !fdsCAgents->IsEmpty()
             ? fdsCAgents->FieldValue(QStringLiteral("ALIAS")).toString()
             : QString();
}
QString TdlgSelCAgent::CType() const {
  return fdsCAgents->Active() && !fdsCAgents->IsEmpty()
             ? fdsCAgents->FieldValue(QStringLiteral("CTYPE")).toString()
             : QString();
}
QString TdlgSelCAgent::CEAN8() const {
  return fdsCAgents->Active() && !fdsCAgents->IsEmpty()
             ? fdsCAgents->FieldValue(QStringLiteral("CODE_EAN8")).toString()
             : QString();
}

// Expects a closed dataset. With FTypes "2,3" the %1 in the query becomes " and CTYPE in (2,3)";
// with no types it vanishes and the whole list is read.
void TdlgSelCAgent::OpenList() {
  // The condition is built from the parsed integers alone, never from the caller's text.
  fdsCAgents->SetSelectSQL(kCagentSelect.arg(
      FTypes.isEmpty() ? QString() : QStringLiteral(" and CTYPE in (%1)").arg(FTypes)));
  fdsCAgents->Open();
  fdsCAgents->FetchAll();
}

void TdlgSelCAgent::ReopenKeeping(int locateId) {
  if (fdsCAgents->Active()) {
    // Saved before the close, as the reload after the reopen would otherwise bring back older
    // settings.
    SaveFormSettings();
    fdsCAgents->Close();
    OpenList();
    ReloadFormSettings();
  } else {
    OpenList();
  }
  // An id that the filter keeps out of the new list is not found, and nothing reports this.
  if (locateId >= 0) fdsCAgents->Locate(QStringLiteral("ID"), locateId);
}

// Keeps only the parts that read as integers: "2, x,,4" becomes "2,4". If nothing is left there is
// no filter. The current row is not kept, so a caller that needs both sets the type first and the
// id after it.
void TdlgSelCAgent::SetCType(const QString& types) {
  QStringList numbers;
  for (const QString& part : types.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int n = part.trimmed().toInt(&ok);
    if (ok) numbers << QString::number(n);
  }
  FTypes = numbers.join(QLatin1Char(','));
  ReopenKeeping(-1);
}

void TdlgSelCAgent::SetCID(int id) {
  if (!fdsCAgents->Active()) OpenList();
  fdsCAgents->Locate(QStringLiteral("ID"), id);
}

void TdlgSelCAgent::SetCEAN8(const QString& code) {
  if (!fdsCAgents->Active()) OpenList();
  fdsCAgents->Locate(QStringLiteral("CODE_EAN8"), code);
}

// Replaces the former marks. The ids are not checked against the list, and each row is then
// announced as changed because MULTICHECK is computed from FMarked and not stored in the rows.
void TdlgSelCAgent::SetCList(const QList<QPair<QString, int>>& list) {
  FList = list;
  FMarked.clear();
  for (const auto& entry : list) FMarked.insert(entry.second);
  if (fdsCAgents->Active())
    for (int r = 0; r < fdsCAgents->RecordCount(); ++r) emit fdsCAgents->RowChanged(r);
}

void TdlgSelCAgent::SetMultiCheck(int id, int value) {
  // Locate makes the row current, which CAlias below relies on to fetch the alias of this id. An
  // id outside the open list is ignored.
  if (!fdsCAgents->Active() || !fdsCAgents->Locate(QStringLiteral("ID"), id)) return;
  const bool on = value == 1;
  // Marking a marked row again changes nothing, so it keeps its place in the order and is not
  // listed twice.
  if (on && !FMarked.contains(id)) {
    FMarked.insert(id);
    FList.append({CAlias(), id});
  } else if (!on && FMarked.remove(id)) {
    for (qsizetype i = 0; i < FList.size(); ++i)
      if (FList[i].second == id) {
        FList.removeAt(i);
        break;
      }
  }
  emit fdsCAgents->RowChanged(fdsCAgents->RecNo());
}

void TdlgSelCAgent::FullRefresh() { ReopenKeeping(CID()); }

// A list that is already open is not queried again here; FullRefresh does that.
int TdlgSelCAgent::ShowModal() {
  SetCList({});
  if (!fdsCAgents->Active()) OpenList();
  return TfrmParentDlg::ShowModal();
}

void TdlgSelCAgent::FormShow() {
  TfrmParentDlg::FormShow();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize s = screen->size();
  // Done after the base FormShow so that this size prevails: 1920 by 1080 gives 1152 by 864.
  resize(int(std::nearbyint(s.width() * 0.6)), int(std::nearbyint(s.height() * 0.8)));
}

void TdlgSelCAgent::btnAddCAgentClick() {
  TdlgAddCAgent* card = dlgAddCAgent(Context());
  // If the card leaves −1 here, the list is reopened without looking for a row.
  card->NewID = -1;
  card->SetCType(4);
  if (card->ShowModal() != mrOk) return;
  ReopenKeeping(card->NewID);
}

TdlgSelCAgent* dlgSelCAgent(const TWindowContext& context) {
  return SingleDialog<TdlgSelCAgent>(context);
}
