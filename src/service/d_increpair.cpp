/*
 * Runs the dialog that collects the data of a device taken in for repair. One static declaration
 * holds the SQL and the grid columns; the constructor builds the two datasets and the widgets from
 * it, and the other statements are fetched by name when a handler needs them. FormCreate opens the
 * device list and creates the kit check boxes, so a device or a kit can only be set after it has
 * run. The current row of the device list is the chosen device: scans, bookmarks, the repeat
 * lookup and the forecast select it by moving that row. Typing in the owner or serial field starts
 * a timer whose query offers earlier repairs, and a double click there copies one into the fields.
 */
#include "d_increpair.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "core/u_settings.h"
#include "groups/d_grouplist.h"
#include "main/f_parentmain.h"
#include "registry/u_shareddialogs.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbfield.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// Captions are Cyrillic and so are decoded as UTF-8, while field names are plain Latin. A column
// with shown = false starts hidden, and hidden is also its default state; its value can still be
// read from the dataset.
TColumnDecl IncCol(const char* field, const char* caption, int width = 80, bool shown = true) {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.Visible = c.DefaultVisible = shown;
  return c;
}

// Fills only the name and the select text. A statement that needs more, such as the delete of the
// device list, gets it from the caller afterwards.
TDataSetDecl IncStatement(const char* name, const char* sql) {
  TDataSetDecl d;
  d.Name = QString::fromLatin1(name);
  d.SelectSQL = QString::fromUtf8(sql);
  return d;
}

// Position matters here: the constructor takes DataSets[0] and Grids[0] for the device list, and
// DataSets[1] and Grids[1] for the forecast. Put new statements after these two.
TListWindowDecl MakeDecl() {
  TListWindowDecl d;
  d.Name = QStringLiteral("dlgIncRepair");
  d.Title = QStringLiteral("Прийом нового виробу на ремонт");
  TDataSetDecl list =
      IncStatement("fdsTovarList",
                   "select distinct TOVAR_ID, TOVAR_NAME, TOVAR_CODE, INC_PRICE, OUT_PRICE "
                   "from GENERATE_REPAIRTOVAR order by TOVAR_NAME");
  // Removing a device hides it from this desk; its goods card stays as it is.
  list.DeleteSQL = QStringLiteral(
      "update or insert into INT_REPAIR_HIDDEN (TOVAR_ID) values (:OLD_TOVAR_ID) matching "
      "(TOVAR_ID)");
  list.KeyField = QStringLiteral("TOVAR_ID");
  // BY_SERIAL picks one of two prefix searches on the same TEXT. With 1, "ABC123" finds the serial
  // "ABC123-7"; with 0, "client" finds the owner "CLIENT 12", because both sides are put in upper
  // case under the Ukrainian collation. Repairs marked deleted are left out, and the 50 highest
  // IDs come first, which keeps a common prefix from filling the grid without end.
  TDataSetDecl pred = IncStatement(
      "fdsPredictions",
      "select ID, TOVAR_ID, TOVAR_CODE, INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, "
      "REPAIR_DEFECT, REPAIR_NOTE, "
      "CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PHONE, TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, SLL_PRICE "
      "from VW_INT_REPAIR "
      "where DELETED = 0 and ((:BY_SERIAL = 1 and TOVAR_SERIAL starting with :TEXT) or "
      "(:BY_SERIAL = 0 and upper(CLIENT_NAME collate WIN1251_UA) starting with upper(cast(:TEXT as "
      "varchar(256)) "
      "collate WIN1251_UA))) order by ID desc rows 50");
  // Everything after the first two entries is looked up by name through IncSql, so renaming one
  // means changing its callers too. qryBookmarkAdd selects from rdb$database, Firebird's one-row
  // system table, so that its "not exists" condition can turn the insert into nothing when this
  // desk already has the bookmark. qryBookmarks returns only favourites that are also in
  // GENERATE_REPAIRTOVAR.
  d.DataSets = {
      list,
      pred,
      IncStatement(
          "qryComplect",
          "select key_value, key_comment from s_settings where key_name = 'REPAIR_COMPLECT'"),
      IncStatement("qryGroups", "select key_value from s_settings where key_name = 'REPAIR_GROUP'"),
      IncStatement("qryGroupsClear", "delete from s_settings where key_name = 'REPAIR_GROUP'"),
      IncStatement("qryGroupAdd",
                   "insert into s_settings (key_name, key_value) values ('REPAIR_GROUP', :ID)"),
      IncStatement(
          "qryDeviceGroup",
          "select first 1 c.group_id from c_grouptovar c where c.tovar_id = :TOVAR_ID order by "
          "iif(exists(select 1 from s_settings s where s.key_name = 'REPAIR_GROUP' and "
          "s.key_value = cast(c.group_id as varchar(32))), 0, 1), c.group_id"),
      IncStatement(
          "qryLastRepair",
          "select first 1 tovar_code, repair_defect, client_name, client_address from int_repair "
          "where tovar_serial = :SERIAL and deleted = 0 order by inc_repair_time desc"),
      IncStatement(
          "qryBookmarks",
          "select f.tovar_id, t.name from s_favourites f join r_tovar t on t.id = f.tovar_id "
          "where f.cashdesk_id = :CASHDESK and exists (select 1 from GENERATE_REPAIRTOVAR g "
          "where g.TOVAR_ID = f.tovar_id) order by t.name"),
      IncStatement("qryBookmarkAdd",
                   "insert into s_favourites (cashdesk_id, tovar_id) select :CASHDESK, :TOVAR_ID "
                   "from rdb$database where not exists (select 1 from s_favourites f where "
                   "f.cashdesk_id = :CASHDESK and f.tovar_id = :TOVAR_ID)"),
      IncStatement(
          "qryBookmarkDel",
          "delete from s_favourites where cashdesk_id = :CASHDESK and tovar_id = :TOVAR_ID"),
  };
  // Each DataSet name repeats the name of a statement above. The hidden TOVAR_ID column of the
  // forecast belongs to a field that the double click uses to find the device in the list.
  d.Grids = {
      {.Name = QStringLiteral("edbTovarList"),
       .DataSet = QStringLiteral("fdsTovarList"),
       .Columns = {IncCol("TOVAR_ID", "ІД товару", 50, false),
                   IncCol("TOVAR_NAME", "Назва товару", 240),
                   IncCol("TOVAR_CODE", "Код товару", 110),
                   IncCol("INC_PRICE", "Прихідна ціна", 70, false),
                   IncCol("OUT_PRICE", "Відпускна ціна", 70, false)}},
      {.Name = QStringLiteral("egrPredictions"),
       .DataSet = QStringLiteral("fdsPredictions"),
       .Columns = {IncCol("INC_REPAIR_TIME", "Час прийому", 95),
                   IncCol("OUT_REPAIR_TIME", "Час видачі", 95),
                   IncCol("REPAIR_NUMBER", "Документ", 50), IncCol("REPAIR_DEFECT", "Дефект", 120),
                   IncCol("REPAIR_NOTE", "Примітка", 100), IncCol("CLIENT_NAME", "Клієнт", 120),
                   IncCol("CLIENT_ADDRESS", "Адреса", 100), IncCol("CLIENT_PHONE", "Телефон", 100),
                   IncCol("TOVAR_NAME", "Виріб", 140), IncCol("TOVAR_STATE", "Стан товару", 80),
                   IncCol("TOVAR_SERIAL", "Серійний номер", 110),
                   IncCol("SLL_PRICE", "Оплачено", 70), IncCol("ID", "ІД", 40, false),
                   IncCol("TOVAR_ID", "ІД товару", 40, false),
                   IncCol("TOVAR_CODE", "Код товару", 40, false)}}};
  return d;
}

// Searches the declaration for an exact, case-sensitive name. An unknown name gives an empty
// string and no error here, so a misspelling first shows when the query is run.
QString IncSql(const char* name) {
  for (const TDataSetDecl& d : TdlgIncRepair::Declaration().DataSets)
    if (d.Name == QLatin1String(name)) return d.SelectSQL;
  return {};
}

// The grid belongs to the widget it is placed in, while its model is handed the separate owner;
// both callers pass the dialog. The grid is read-only, so the data changes only through the
// dialog's buttons.
TDBGrid* IncGrid(QWidget* parent, const TGridDecl& decl, TFbDataSet* ds, QObject* owner) {
  auto* g = new TDBGrid(parent);
  g->setObjectName(decl.Name);
  g->SetModel(new TFbDataSetModel(ds, owner));
  g->SetReadOnly(true);
  g->SetColumns(decl.Columns);
  return g;
}

}  // namespace

// Built on the first call and kept for the whole run, so the references taken by the constructor
// and IncSql stay valid.
const TListWindowDecl& TdlgIncRepair::Declaration() {
  static const TListWindowDecl d = MakeDecl();
  return d;
}

TdlgIncRepair::TdlgIncRepair(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsTovarList = MakeDataSet(decl.DataSets[0]);
  fdsPredictions = MakeDataSet(decl.DataSets[1]);
  auto* root = new QHBoxLayout(ClientArea());
  auto* left = new QVBoxLayout;
  root->addLayout(left, 1);
  lblTovarName = new QLabel(QStringLiteral("Новий виріб"), ClientArea());
  lblTovarName->setObjectName(QStringLiteral("lblTovarName"));
  left->addWidget(lblTovarName);
  edbTovarList = IncGrid(ClientArea(), decl.Grids[0], fdsTovarList, this);
  left->addWidget(edbTovarList, 1);
  auto* tools = new QHBoxLayout;
  btnSelGroups = new QPushButton(QStringLiteral("Вибрати групи товарів, що приймаються в ремонт"),
                                 ClientArea());
  btnSelGroups->setObjectName(QStringLiteral("btnSelGroups"));
  btnSelGroups->setToolTip(QStringLiteral("Вибрати групи товарів, що приймаються в ремонт"));
  btnAddTovar = new QPushButton(QStringLiteral("Додати новий виріб"), ClientArea());
  btnAddTovar->setObjectName(QStringLiteral("btnAddTovar"));
  btnEditTovar = new QPushButton(QStringLiteral("Редагувати виріб"), ClientArea());
  btnEditTovar->setObjectName(QStringLiteral("btnEditTovar"));
  btnEditTovar->setToolTip(QStringLiteral("Редагувати інформацію про виріб"));
  // Stays off until the device list reports a row; the dataset handlers at the end of the
  // constructor switch it from then on.
  btnEditTovar->setEnabled(false);
  btnDelete = new QPushButton(QStringLiteral("Видалити позицію"), ClientArea());
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  // The groups button's long caption stands on a row of its own, so that the dialog keeps to
  // a small shop's screen.
  left->addWidget(btnSelGroups, 0, Qt::AlignLeft);
  tools->addWidget(btnAddTovar);
  tools->addWidget(btnEditTovar);
  tools->addWidget(btnDelete);
  left->addLayout(tools);

  auto* form = new QFormLayout;
  root->addLayout(form, 1);
  // Creates one line edit, stores it in the given member and adds it as a form row. Call order is
  // therefore the order of the rows on screen.
  auto edit = [&](QLineEdit*& e, const char* name, const char* caption) {
    e = new QLineEdit(ClientArea());
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromUtf8(caption), e);
  };
  edit(edtState, "edtState", "Стан виробу:");
  edit(edtSerial, "edtSerial", "Серійний номер:");
  edit(edtDefect, "edtDefect", "Заявлений дефект:");
  chbRepeat = new QCheckBox(QStringLiteral("Здається повторно"), ClientArea());
  chbRepeat->setObjectName(QStringLiteral("chbRepeat"));
  form->addRow(chbRepeat);
  grpComplect = new QGroupBox(QStringLiteral("Комплектація"), ClientArea());
  grpComplect->setObjectName(QStringLiteral("grpComplect"));
  // The group box takes ownership of this empty layout. FormCreate fetches it again with
  // grpComplect->layout() and casts it to QGridLayout, so the layout type has to stay the same.
  new QGridLayout(grpComplect);
  form->addRow(grpComplect);
  dtpDate = new QDateEdit(ClientArea());
  dtpDate->setObjectName(QStringLiteral("dtpDate"));
  dtpDate->setCalendarPopup(true);
  dtpTime = new QTimeEdit(ClientArea());
  dtpTime->setObjectName(QStringLiteral("dtpTime"));
  auto* due = new QHBoxLayout;
  due->addWidget(dtpDate);
  due->addWidget(dtpTime);
  form->addRow(QStringLiteral("Зробити до"), due);
  cmbPriority = new QComboBox(ClientArea());
  cmbPriority->setObjectName(QStringLiteral("cmbPriority"));
  // The first entry is only a caption, which makes the index equal to the priority for 1 to 3.
  // Priority() and SetPriority() depend on this order.
  cmbPriority->addItems(
      {QStringLiteral("Пріоритет"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  form->addRow(QString(), cmbPriority);
  edit(edtOwner, "edtOwner", "Власник");
  SetCapitalize(edtOwner);
  edit(mdtPhone, "mdtPhone", "Телефон");
  // In a Qt mask 0 stands for an optional digit, so a half-typed number is possible and the length
  // is checked on OK. The mask's own "+38" is part of text(), which is why TovarOwnerPhone skips
  // three characters.
  mdtPhone->setInputMask(QStringLiteral("+38 \\(000\\) 000-00-00;_"));
  edit(edtNote, "edtNote", "Примітка");
  edit(edtNoteNote, "edtNoteNote", "Нотатка");
  edit(edtAddress, "edtAddress", "Адреса");
  edit(edtCloudID, "edtCloudID", "iCloud/Google/etc");
  edit(edtPassword, "edtPassword", "Пароль доступу");
  cmbPreorder = new QComboBox(ClientArea());
  cmbPreorder->setObjectName(QStringLiteral("cmbPreorder"));
  // The index itself is the stored value of Preorder(), so these entries can't be reordered
  // without changing the meaning of saved repairs.
  cmbPreorder->addItems({QStringLiteral("Замовляти деталь не потрібно"),
                         QStringLiteral("Потрібно замовити деталь"),
                         QStringLiteral("Деталь замовлено"), QStringLiteral("Деталь отримано")});
  form->addRow(QStringLiteral("Замовити деталі"), cmbPreorder);

  pnlBookmarks = new QWidget(ClientArea());
  pnlBookmarks->setObjectName(QStringLiteral("pnlBookmarks"));
  pnlBookmarks->setFixedWidth(200);
  btnAddBookmark = new QPushButton(QStringLiteral("Додати закладку"), pnlBookmarks);
  btnAddBookmark->setObjectName(QStringLiteral("btnAddBookmark"));
  btnAddBookmark->setGeometry(5, 5, 190, 25);
  root->addWidget(pnlBookmarks);

  // The forecast floats over the dialog under the field it belongs to.
  PredictPanel = new QWidget(this);
  PredictPanel->setObjectName(QStringLiteral("PredictPanel"));
  // A child widget doesn't paint its own background by default; without this the fields underneath
  // would show through the panel.
  PredictPanel->setAutoFillBackground(true);
  // Only a starting size: RunForecast places the panel anew each time it shows it.
  PredictPanel->setGeometry(1, 1, 200, 400);
  auto* pl = new QVBoxLayout(PredictPanel);
  pl->setContentsMargins(0, 0, 0, 0);
  egrPredictions = IncGrid(PredictPanel, decl.Grids[1], fdsPredictions, this);
  pl->addWidget(egrPredictions);
  PredictPanel->hide();
  tmrForecast = new QTimer(this);
  tmrForecast->setObjectName(QStringLiteral("tmrForecast"));
  // Single shot with a restart on each key: the query runs once, 300 ms after the last key that
  // called for it.
  tmrForecast->setSingleShot(true);
  tmrForecast->setInterval(300);
  connect(tmrForecast, &QTimer::timeout, this, [this] {
    if (FForecastPending) RunForecast(FForecastPending);
  });

  // The clicked signal comes from the user and not from setChecked(), so code that ticks the box
  // has to call chbRepeatClick itself, as SetTovarRepeat does.
  connect(chbRepeat, &QCheckBox::clicked, this, [this] { chbRepeatClick(); });
  connect(btnSelGroups, &QPushButton::clicked, this, [this] { btnSelGroupsClick(); });
  connect(btnAddTovar, &QPushButton::clicked, this, [this] { btnAddTovarClick(); });
  connect(btnEditTovar, &QPushButton::clicked, this, [this] { btnEditTovarClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnAddBookmark, &QPushButton::clicked, this, [this] { btnAddBookmarkClick(); });
  connect(egrPredictions->View(), &QAbstractItemView::doubleClicked, this,
          [this] { egrPredictionsDblClick(); });
  // The red text is only a hint: it compares the length with the increpair.lengthserial setting,
  // and OK does not test it. The setting is read on each change, with 0 used when there are no
  // settings.
  connect(edtSerial, &QLineEdit::textChanged, this, [this] {
    TAppSettings* s = Context().Settings();
    const int len =
        s ? s->BehaviourNode().GetIntByPath(QStringLiteral("increpair.lengthserial"), 0) : 0;
    edtSerial->setStyleSheet(edtSerial->text().size() == len ? QString()
                                                             : QStringLiteral("color: red"));
  });
  // Keeps the label and the edit button in step with the current row, whichever way the row was
  // changed. An empty list brings back the general caption.
  fdsTovarList->AfterScroll.Add([this](TFbDataSet& ds) {
    lblTovarName->setText(ds.IsEmpty() ? QStringLiteral("Новий виріб")
                                       : ds.FieldValue(QStringLiteral("TOVAR_NAME")).toString());
    btnEditTovar->setEnabled(!ds.IsEmpty());
  });
  fdsTovarList->AfterOpen.Add([this](TFbDataSet& ds) { btnEditTovar->setEnabled(!ds.IsEmpty()); });
  // The groups and add handlers close and reopen the list; the button is off in between, while
  // there is no current device.
  fdsTovarList->BeforeClose.Add([this](TFbDataSet&) { btnEditTovar->setEnabled(false); });
}

// Has to run before the device or the kit is set: SetTovarID and SetTovarCode do nothing on a
// closed list, and SetComplect can only tick boxes that exist.
void TdlgIncRepair::FormCreate() {
  TfrmParentDlg::FormCreate();
  fdsTovarList->Open();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(IncSql("qryComplect"));
  auto* grid = qobject_cast<QGridLayout*>(grpComplect->layout());
  int n = 0;
  for (q.ExecQuery(); !q.Eof(); q.Next(), ++n) {
    auto* box = new QCheckBox(q.Field(1).AsString(), grpComplect);
    QString key = q.Field(0).AsString();
    // Makes the key usable in an object name: "sim-card" gives "chbComplectsim_card". The tooltip
    // below keeps the key as stored.
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    box->setObjectName(QStringLiteral("chbComplect") + key);
    box->setToolTip(q.Field(0).AsString());
    // Fills downwards, six boxes to a column: the box with n = 7 goes to row 1, column 1.
    grid->addWidget(box, n % 6, n / 6);
  }
  q.Close();
  TAppSettings* s = Context().Settings();
  // The Cancel button is left as it was when there are no settings or the node is empty; otherwise
  // it stays visible unless increpair.showcancel turns it off.
  if (s && s->BehaviourNode().Count() > 0)
    btnCancel->setVisible(
        s->BehaviourNode().GetBoolByPath(QStringLiteral("increpair.showcancel"), true));
  // Comes last, once the kit boxes have been added and can count towards the size.
  FitToScreen();
}

// ---- properties ------------------------------------------------------------------------------

int TdlgIncRepair::TovarID() const {
  return fdsTovarList->Active() && !fdsTovarList->IsEmpty()
             ? fdsTovarList->FieldValue(QStringLiteral("TOVAR_ID")).toInt()
             : 0;
}
void TdlgIncRepair::SetTovarID(int id) {
  if (fdsTovarList->Active()) fdsTovarList->Locate(QStringLiteral("TOVAR_ID"), id);
}
QString TdlgIncRepair::TovarCode() const {
  return fdsTovarList->Active() && !fdsTovarList->IsEmpty()
             ? fdsTovarList->FieldValue(QStringLiteral("TOVAR_CODE")).toString()
             : QString();
}
void TdlgIncRepair::SetTovarCode(const QString& code) {
  // An empty code leaves the current device selected and starts no search.
  if (!code.isEmpty() && fdsTovarList->Active())
    fdsTovarList->Locate(QStringLiteral("TOVAR_CODE"), code);
}
QString TdlgIncRepair::TovarState() const { return edtState->text(); }
void TdlgIncRepair::SetTovarState(const QString& v) { edtState->setText(v); }
QString TdlgIncRepair::TovarSerial() const { return edtSerial->text(); }
void TdlgIncRepair::SetTovarSerial(const QString& v) { edtSerial->setText(v); }
bool TdlgIncRepair::TovarRepeat() const { return chbRepeat->isChecked(); }
void TdlgIncRepair::SetTovarRepeat(bool v) {
  // Without a change nothing is looked up, so fields that the user has filled in since the box was
  // ticked are kept.
  if (chbRepeat->isChecked() == v) return;
  chbRepeat->setChecked(v);
  chbRepeatClick();
}
QString TdlgIncRepair::TovarOwner() const { return edtOwner->text(); }
void TdlgIncRepair::SetTovarOwner(const QString& v) { edtOwner->setText(v); }
QString TdlgIncRepair::TovarOwnerCoords() const { return edtAddress->text(); }
void TdlgIncRepair::SetTovarOwnerCoords(const QString& v) { edtAddress->setText(v); }
QString TdlgIncRepair::TovarOwnerPassword() const { return edtPassword->text(); }
void TdlgIncRepair::SetTovarOwnerPassword(const QString& v) { edtPassword->setText(v); }
QString TdlgIncRepair::TovarOwnerCloudID() const { return edtCloudID->text(); }
void TdlgIncRepair::SetTovarOwnerCloudID(const QString& v) { edtCloudID->setText(v); }
// Skips the "+38" of the mask and keeps digits only: "+38 (050) 123-45-67" gives "+380501234567",
// 13 characters. A half-typed number comes back shorter, and btnOKClick relies on that.
QString TdlgIncRepair::TovarOwnerPhone() const {
  QString digits;
  for (QChar c : mdtPhone->text().mid(3))
    if (c.isDigit()) digits += c;
  return digits.isEmpty() ? QString() : QStringLiteral("+38") + digits;
}
void TdlgIncRepair::SetTovarOwnerPhone(const QString& v) {
  // Thirteen characters are taken as the form that TovarOwnerPhone returns and are split to fit
  // the mask: "+380501234567" becomes "+38 (050) 123-45-67". Text of another length goes to the
  // masked field as it is.
  if (v.size() == 13)
    mdtPhone->setText(v.mid(0, 3) + QStringLiteral(" (") + v.mid(3, 3) + QStringLiteral(") ") +
                      v.mid(6, 3) + QLatin1Char('-') + v.mid(9, 2) + QLatin1Char('-') +
                      v.mid(11, 2));
  else
    mdtPhone->setText(v);
}
QString TdlgIncRepair::TovarNote() const { return edtNote->text(); }
void TdlgIncRepair::SetTovarNote(const QString& v) { edtNote->setText(v); }
QString TdlgIncRepair::TovarNoteNote() const { return edtNoteNote->text(); }
void TdlgIncRepair::SetTovarNoteNote(const QString& v) { edtNoteNote->setText(v); }
// Joins the captions of the ticked boxes with commas and no spaces. SetComplect splits at commas
// and compares whole captions, so a caption has to be free of commas to survive the round trip.
QString TdlgIncRepair::Complect() const {
  QStringList ticked;
  for (QCheckBox* b : grpComplect->findChildren<QCheckBox*>())
    if (b->isChecked()) ticked << b->text();
  return ticked.join(QLatin1Char(','));
}
void TdlgIncRepair::SetComplect(const QString& v) {
  const QStringList items = v.split(QLatin1Char(','));
  // Sets every box, not just the listed ones, so boxes from an earlier value are cleared. Items
  // without a matching box are dropped.
  for (QCheckBox* b : grpComplect->findChildren<QCheckBox*>())
    b->setChecked(items.contains(b->text()));
}
QString TdlgIncRepair::Defect() const { return edtDefect->text(); }
void TdlgIncRepair::SetDefect(const QString& v) { edtDefect->setText(v); }
QDateTime TdlgIncRepair::RepairBefore() const {
  return QDateTime(dtpDate->date(), dtpTime->time());
}
void TdlgIncRepair::SetRepairBefore(const QDateTime& v) {
  dtpDate->setDate(v.date());
  dtpTime->setTime(v.time());
}
int TdlgIncRepair::Priority() const {
  // The caption entry (index 0) counts as priority 1, so SetPriority(0) followed by Priority()
  // gives 1.
  return cmbPriority->currentIndex() <= 0 ? 1 : cmbPriority->currentIndex();
}
void TdlgIncRepair::SetPriority(int v) { cmbPriority->setCurrentIndex(qBound(0, v, 3)); }
int TdlgIncRepair::Preorder() const { return cmbPreorder->currentIndex(); }
// Values outside the list are moved to its nearest end: 7 selects entry 3 and -1 selects entry 0.
void TdlgIncRepair::SetPreorder(int v) { cmbPreorder->setCurrentIndex(qBound(0, v, 3)); }

void TdlgIncRepair::ScanBarcode(const QString& code) { SetTovarCode(code); }
void TdlgIncRepair::ScanOtherCode(const QString& code) { SetTovarSerial(code); }

// ---- OK --------------------------------------------------------------------------------------

void TdlgIncRepair::btnOKClick() {
  // The checks go from hard to soft: a missing device or an incomplete phone stops here, while an
  // empty phone only needs a yes. The base class handler is reached only when all of them pass.
  if (TovarID() <= 0) return ShowWarning(QStringLiteral("Виберіть виріб зі списку."));
  const QString phone = TovarOwnerPhone();
  if (!phone.isEmpty() && phone.size() != 13)
    return ShowWarning(QStringLiteral("Номер телефону має містити 10 цифр."));
  if (phone.isEmpty() &&
      !AskYesNo(QStringLiteral(
          "Телефон клієнта не задано: клієнт не отримає СМС. Прийняти виріб без телефону?")))
    return;
  TfrmParentDlg::btnOKClick();
}

// ---- repeat, forecast ---------------------------------------------------------------------

void TdlgIncRepair::chbRepeatClick() {
  if (!chbRepeat->isChecked()) return;
  if (edtSerial->text().isEmpty()) {
    ShowInformation(QStringLiteral("Потрібно задати серійний номер виробу"));
    // setChecked() emits no clicked signal, so this doesn't call the handler again.
    chbRepeat->setChecked(false);
    return;
  }
  // Emptied before the query, so a serial without earlier repairs leaves these three fields blank.
  // The chosen device is not reset.
  SetDefect({});
  SetTovarOwner({});
  SetTovarOwnerCoords({});
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(IncSql("qryLastRepair"));
  q.SetParam(QStringLiteral("SERIAL"), edtSerial->text());
  q.ExecQuery();
  if (!q.Eof()) {
    // Columns that are null are skipped: the device selection then stays as it was, and the text
    // fields stay empty from the step above.
    if (!q.Field(0).IsNull()) SetTovarCode(q.Field(0).AsString());
    if (!q.Field(1).IsNull()) SetDefect(q.Field(1).AsString());
    if (!q.Field(2).IsNull()) SetTovarOwner(q.Field(2).AsString());
    if (!q.Field(3).IsNull()) SetTovarOwnerCoords(q.Field(3).AsString());
  }
  q.Close();
}

bool TdlgIncRepair::EditKeyUp(QObject* sender, QKeyEvent* event) {
  // The base class sees the key first and its answer is returned on every path; the forecast never
  // claims a key for itself.
  const bool taken = TfrmParentDlg::EditKeyUp(sender, event);
  if (sender != edtOwner && sender != edtSerial) return taken;
  // Hidden on each key, since its rows belong to the text before that key. It returns only if the
  // new query finds something.
  PredictPanel->hide();
  // Six characters in either of the two fields are enough, whichever one is being typed in.
  if (edtOwner->text().size() <= 5 && edtSerial->text().size() <= 5) return taken;
  // One query once typing pauses, not one per key.
  FForecastPending = qobject_cast<QLineEdit*>(sender);
  tmrForecast->start();
  return taken;
}

void TdlgIncRepair::RunForecast(QLineEdit* caller) {
  // The serial wins when both fields are long enough, even if the typing was in the owner field.
  // The caller decides only where the panel appears and what a double click takes over.
  const bool bySerial = edtSerial->text().size() > 5;
  // Checked again because the text may have been shortened while the timer was running.
  if (!bySerial && edtOwner->text().size() <= 5) return;
  if (fdsPredictions->Active()) fdsPredictions->Close();
  fdsPredictions->SetParam(QStringLiteral("BY_SERIAL"), bySerial ? 1 : 0);
  fdsPredictions->SetParam(QStringLiteral("TEXT"), bySerial ? edtSerial->text() : edtOwner->text());
  fdsPredictions->Open();
  if (fdsPredictions->IsEmpty()) return PredictPanel->hide();
  FForecastCaller = caller;
  // The panel takes 70% of the dialog's width and ends at the field's right edge. In a dialog 1000
  // wide with that edge at 950, it is 700 wide and starts at x = 250.
  const int w = qRound(width() * 0.7);
  const QPoint below = caller->mapTo(this, QPoint(caller->width(), caller->height() + 1));
  PredictPanel->setGeometry(below.x() - w, below.y(), w, 250);
  // Raised above the sibling widgets, which would otherwise be able to cover it.
  PredictPanel->raise();
  PredictPanel->show();
}

void TdlgIncRepair::egrPredictionsDblClick() {
  if (!fdsPredictions->Active() || fdsPredictions->IsEmpty()) return;
  auto s = [&](const char* f) {
    return fdsPredictions->FieldValue(QString::fromLatin1(f)).toString();
  };
  // Only a forecast opened from the serial field identifies the device; one opened from the owner
  // field takes over just the client's data.
  if (FForecastCaller == edtSerial) {
    SetTovarRepeat(true);
    SetTovarSerial(s("TOVAR_SERIAL"));
    SetTovarID(fdsPredictions->FieldValue(QStringLiteral("TOVAR_ID")).toInt());
  }
  // These come after the repeat box, because ticking it empties the owner and address and may fill
  // them from another repair.
  SetTovarOwner(s("CLIENT_NAME"));
  SetTovarOwnerCoords(s("CLIENT_ADDRESS"));
  SetTovarOwnerPhone(s("CLIENT_PHONE"));
  PredictPanel->hide();
  // Moves the user to the first of these fields still empty, or to the note when all three are
  // filled.
  for (QLineEdit* e : {edtState, edtSerial, edtDefect})
    if (e->text().isEmpty()) return e->setFocus();
  edtNote->setFocus();
}

// ---- devices and groups ------------------------------------------------------------------

void TdlgIncRepair::btnSelGroupsClick() {
  TdlgGroupList* dlg = dlgGroupList(Context());
  QList<int> ids;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(IncSql("qryGroups"));
  for (q.ExecQuery(); !q.Eof(); q.Next()) ids << q.Field(0).AsString().toInt();
  q.Close();
  // The dialog opens with the groups accepted now; leaving it without OK changes nothing in the
  // database.
  dlg->SetGroupList(ids);
  if (dlg->ShowModal() != mrOk) return;
  // The accepted groups are replaced in one transaction: a failure keeps the old ones.
  {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery w(Context().Database, Context().Write);
    w.SetSQL(IncSql("qryGroupsClear"));
    w.ExecQuery();
    w.SetSQL(IncSql("qryGroupAdd"));
    for (int id : dlg->GroupList()) {
      // Bound as text because key_value is compared as text: qryDeviceGroup casts the group number
      // to varchar before matching.
      w.SetParam(QStringLiteral("ID"), QString::number(id));
      w.ExecQuery();
    }
    scope.Commit();
  }
  // The grid layout is saved before the list is closed and loaded after it is open again. The
  // reopening fetches the devices anew after the change of groups.
  SaveGridLayout(edbTovarList);
  fdsTovarList->Close();
  fdsTovarList->Open();
  LoadGridLayout(edbTovarList);
}

std::optional<int> TdlgIncRepair::DeviceGroup(int tovarId) {
  TFbQuery q(Context().Database, Context().Read);
  // A device in groups 3 and 8 of which only 8 is accepted gives 8, since accepted groups sort
  // first; with none accepted, the lowest number, 3, is used. Without a device the first row of
  // qryGroups is taken.
  q.SetSQL(tovarId > 0 ? IncSql("qryDeviceGroup") : IncSql("qryGroups"));
  if (tovarId > 0) q.SetParam(QStringLiteral("TOVAR_ID"), tovarId);
  q.ExecQuery();
  std::optional<int> group;
  bool isId = false;
  if (!q.Eof()) {
    // key_value is a text column, so a value that isn't a number yields no group rather than group
    // 0.
    const int id = q.Field(0).AsString().toInt(&isId);
    if (isId) group = id;
  }
  q.Close();
  return group;
}

void TdlgIncRepair::btnAddTovarClick() {
  const auto& card = SharedDialogs().GoodsCard;
  if (!card)
    return TSharedDialogs::NotAvailable(QStringLiteral("Редагування інформації про товар"));
  TGoodsCardRequest request;
  const int current = TovarID();
  if (current > 0)
    request.NewName = fdsTovarList->FieldValue(QStringLiteral("TOVAR_NAME")).toString();
  if (const std::optional<int> group = DeviceGroup(current)) request.Groups = QList<int>{*group};
  const std::optional<int> stored = card(Context(), request);
  // An empty result means that the card stored nothing, and the list and its current row stay as
  // they are. Otherwise the list is reopened and moved to the stored ID, so the new device is
  // already chosen for OK.
  if (stored) {
    SaveGridLayout(edbTovarList);
    fdsTovarList->Close();
    fdsTovarList->Open();
    LoadGridLayout(edbTovarList);
    fdsTovarList->Locate(QStringLiteral("TOVAR_ID"), *stored);
  }
  edbTovarList->View()->setFocus();
}

void TdlgIncRepair::btnEditTovarClick() {
  const int current = TovarID();
  if (current <= 0) return;
  const auto& card = SharedDialogs().GoodsCard;
  if (!card)
    return TSharedDialogs::NotAvailable(QStringLiteral("Редагування інформації про товар"));
  TGoodsCardRequest request;
  // Setting TovarID is what makes this a request for the existing device; btnAddTovarClick leaves
  // it at its default and sends a proposed name instead.
  request.TovarID = current;
  if (const std::optional<int> group = DeviceGroup(current)) request.Groups = QList<int>{*group};
  if (card(Context(), request)) fdsTovarList->Refresh();
  edbTovarList->View()->setFocus();
}

// Delete() here stands for the declaration's DeleteSQL, which records the device as hidden. Its
// "update or insert" with "matching" keeps one row per device even if it is hidden twice.
void TdlgIncRepair::btnDeleteClick() {
  if (!fdsTovarList->Active() || fdsTovarList->IsEmpty()) return;
  fdsTovarList->Delete();
}

// ---- bookmarks -----------------------------------------------------------------------------
// The desk's bookmarks of devices accepted for repair: the cash desk's bookmarks of other goods
// (a till on the same desk) would select nothing here.

QString TdlgIncRepair::BookmarkCaption(const QString& name) {
  return name.size() > 34 ? name.left(32) + QStringLiteral("...") : name;
}

void TdlgIncRepair::AddBookmarkButton(int tovarId, const QString& name) {
  auto* b = new QPushButton(BookmarkCaption(name), pnlBookmarks);
  b->setObjectName(QStringLiteral("btnBookmark%1").arg(tovarId));
  b->setToolTip(name);
  // Carries the device ID on the button; clicking, deleting and the duplicate check all read it
  // from here.
  b->setProperty("Tag", tovarId);
  b->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(b, &QPushButton::clicked, this, [this, b] { BookmarkClick(b); });
  connect(b, &QWidget::customContextMenuRequested, this, [this, b] { BookmarkDelete(b); });
  // Appended before the position is worked out, so size() already counts this button. With the add
  // button at top 5 and height 25, the first bookmark lands at 5 + 1 * 26 = 31 and the second at
  // 57.
  FBookmarks << b;
  const QRect a = btnAddBookmark->geometry();
  b->setGeometry(a.left(), a.top() + int(FBookmarks.size()) * (a.height() + 1), a.width(),
                 a.height());
  // A child created after its parent has been shown stays hidden until it is shown explicitly.
  b->show();
}

// Appends to the buttons already there and clears none, so it is meant to be called once per
// dialog. The bookmarks belong to the cash desk of the current session.
void TdlgIncRepair::BookmarksRestore() {
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(IncSql("qryBookmarks"));
  q.SetParam(QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID());
  for (q.ExecQuery(); !q.Eof(); q.Next())
    AddBookmarkButton(q.Field(0).Value().toInt(), q.Field(1).AsString());
  q.Close();
}

void TdlgIncRepair::BookmarkClick(QPushButton* button) {
  SetTovarID(button->property("Tag").toInt());
}

void TdlgIncRepair::BookmarkDelete(QPushButton* button) {
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете видалити закладку\r\n") + button->text() +
                QStringLiteral("?")))
    return;
  TFbQuery::ExecScoped(Context().Database, Context().Write, IncSql("qryBookmarkDel"),
                       {{QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID()},
                        {QStringLiteral("TOVAR_ID"), button->property("Tag").toInt()}});
  // Taken out of the list first, so that the loop below closes the gap using the same spacing as
  // AddBookmarkButton.
  FBookmarks.removeOne(button);
  // This runs inside a signal of the button itself, so deleting it has to wait until control is
  // back in the event loop.
  button->deleteLater();
  const QRect a = btnAddBookmark->geometry();
  for (int i = 0; i < FBookmarks.size(); ++i)
    FBookmarks[i]->move(a.left(), a.top() + (i + 1) * (a.height() + 1));
}

void TdlgIncRepair::btnAddBookmarkClick() {
  if (TovarID() <= 0) return;
  const QString name = fdsTovarList->FieldValue(QStringLiteral("TOVAR_NAME")).toString();
  // Looks for the device among the buttons by ID, not by name, since two devices may share a name.
  for (const QPushButton* b : FBookmarks)
    if (b->property("Tag").toInt() == TovarID()) {
      ShowInformation(QStringLiteral("Виріб '") + name + QStringLiteral("' уже є в закладках."));
      return;
    }
  if (!AskYesNo(QStringLiteral("Ви справді хочете додати в закладки товар '") + name +
                QStringLiteral("'?")))
    return;
  TFbQuery::ExecScoped(Context().Database, Context().Write, IncSql("qryBookmarkAdd"),
                       {{QStringLiteral("CASHDESK"), Context().Main->Session().CachedeskID()},
                        {QStringLiteral("TOVAR_ID"), TovarID()}});
  // The new button goes to the end; the order by name applies only when the bookmarks are read
  // from the database.
  AddBookmarkButton(TovarID(), name);
}
