// The repair list: its declaration, its layout and what it shows of the current repair.
#include "f_repare.h"

#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "f_servicemain.h"
#include "money/u_moneyinput.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbfield.h"
#include "u_fbquery.h"

namespace {

// Shared by the header's select and refresh statements, so a refreshed row has the same fields in
// the same order as the one it replaces.
const QString kHeaderFields = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, INC_OPERATOR, OUT_OPERATOR_ID, "
    "EXT_OPERATOR, REPEAT, "
    "INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, REPAIR_DEFECT, REPAIR_BEFORE, REPAIR_NOTE, "
    "REPAIR_NOTE2, "
    "CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PASSWORD, CLIENT_CLOUDID, CLIENT_PHONE, TOVAR_ID, "
    "TOVAR_NAME, TOVAR_STATE, "
    "TOVAR_SERIAL, TOVAR_SERIAL_NEW, TOVAR_CODE, COMPLECTATION, INC_PRICE, OUT_PRICE, SLL_PRICE, "
    "FINISHED, SUCCESS, "
    "CANCEL_REASON, STORAGE, CACHEDESK, COMMITED, LASTSMS_TS, PRIORITY, PREORDER_STATUS");
// What this window writes: the database keeps the stamps, the number, the names and the sums.
const QString kWritten = QStringLiteral(
    "ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, OUT_OPERATOR_ID, REPEAT, REPAIR_DEFECT, "
    "REPAIR_BEFORE, "
    "REPAIR_NOTE, REPAIR_NOTE2, CLIENT_NAME, CLIENT_ADDRESS, CLIENT_PASSWORD, CLIENT_CLOUDID, "
    "CLIENT_PHONE, TOVAR_ID, "
    "TOVAR_STATE, TOVAR_SERIAL, TOVAR_SERIAL_NEW, TOVAR_CODE, COMPLECTATION, FINISHED, SUCCESS, "
    "CANCEL_REASON, "
    "STORAGE, CACHEDESK, COMMITED, PRIORITY, PREORDER_STATUS");
// Includes TOVAR_NAME and OPERATOR_NAME, which are read for display and are missing from the
// written list below.
const QString kLineFields = QStringLiteral(
    "ID, REPAIR_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, TOVAR_INC, "
    "TOVAR_OUT, TOVAR_SLL, "
    "TOVAR_SERIAL, OPERATOR_ID, OPERATOR_NAME, NOTE");
// A field added here enters both the insert and the update of a part line, so VW_INT_REPAIRBODY
// has to accept it in both.
const QString kLineWritten = QStringLiteral(
    "ID, REPAIR_ID, PAPER_POS, TOVAR_ID, TOVAR_CODE, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
    "TOVAR_SLL, TOVAR_SERIAL, "
    "OPERATOR_ID, NOTE");

// Turns a field list into named parameters: "ID, NOTE" becomes ":ID, :NOTE". The split leaves a
// space before each name after the first, and trimming it keeps the colon attached to the name.
QString Params(const QString& fields) {
  QStringList out;
  for (const QString& f : fields.split(QLatin1Char(','))) out << QLatin1Char(':') + f.trimmed();
  return out.join(QStringLiteral(", "));
}
// Builds the set part of an update: "ID, REPAIR_ID, NOTE" becomes "REPAIR_ID = :REPAIR_ID, NOTE =
// :NOTE". ID is left out because it identifies the row in the where clause, through OLD_ID, and is
// not to be rewritten.
QString Assignments(const QString& fields) {
  QStringList out;
  for (const QString& f : fields.split(QLatin1Char(',')))
    if (f.trimmed() != QLatin1String("ID"))
      out << f.trimmed() + QStringLiteral(" = :") + f.trimmed();
  return out.join(QStringLiteral(", "));
}

// One flag sets both the present and the default visibility, so the two start out equal. A format
// can be given just together with an explicit shown value, as it is the later argument.
TColumnDecl RepCol(const char* field, const char* caption, int width, bool shown = true,
                   const char* format = "") {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.DefaultVisible = shown;
  c.Visible = shown;
  c.Format = QString::fromLatin1(format);
  return c;
}

// SelectSQL serves here as plain storage for a statement's text, including updates and procedure
// calls. TfrmRepair::Sql finds it again by name, so that name is the link between this entry and
// the code that runs it.
TDataSetDecl RepStatement(const char* name, const char* sql) {
  TDataSetDecl d;
  d.Name = QString::fromLatin1(name);
  d.SelectSQL = QString::fromUtf8(sql);
  return d;
}

// Reads the field lists defined above, which are initialised at program start. Declaration()
// therefore calls it on first use instead of filling a global. Insert, update and refresh
// statements are derived from the same lists, so one edit there reaches each of them.
TListWindowDecl MakeDeclaration() {
  TListWindowDecl d;
  d.Name = QStringLiteral("frmRepair");
  d.DocumentType = 32;
  d.Title = QStringLiteral("Ремонт виробу");
  TDataSetDecl h;
  h.Name = QStringLiteral("fdsHeaders");
  // Open repairs, and whatever was taken in or given out today.
  h.SelectSQL = QStringLiteral("select ") + kHeaderFields +
                QStringLiteral(
                    " from VW_INT_REPAIR where DELETED = 0 and (COMMITED = 0 or "
                    "cast(INC_REPAIR_TIME as date) = current_date or "
                    "cast(OUT_REPAIR_TIME as date) = current_date) order by ID");
  h.InsertSQL = QStringLiteral("insert into VW_INT_REPAIR (") + kWritten +
                QStringLiteral(") values (") + Params(kWritten) + QStringLiteral(")");
  h.UpdateSQL = QStringLiteral("update VW_INT_REPAIR set ") + Assignments(kWritten) +
                QStringLiteral(" where ID = :OLD_ID");
  h.DeleteSQL = QStringLiteral("delete from VW_INT_REPAIR where ID = :OLD_ID");
  // Selects by ID alone, without the filter of the main select, so a row can still be reread after
  // a change that would exclude it from a fresh list.
  h.RefreshSQL = QStringLiteral("select ") + kHeaderFields +
                 QStringLiteral(" from VW_INT_REPAIR where ID = :OLD_ID");
  h.KeyField = QStringLiteral("ID");
  h.Generator = QStringLiteral("GEN_INT_REPAIR_ID");
  TDataSetDecl l;
  l.Name = QStringLiteral("fdsContents");
  // MAS_ID is the header's ID and is bound by SyncContents. PAPER_POS sets the order of the lines,
  // with ID deciding between equal positions.
  l.SelectSQL = QStringLiteral("select ") + kLineFields +
                QStringLiteral(
                    " from VW_INT_REPAIRBODY where REPAIR_ID = :MAS_ID and DELETED = 0 order by "
                    "PAPER_POS, ID");
  l.InsertSQL = QStringLiteral("insert into VW_INT_REPAIRBODY (") + kLineWritten +
                QStringLiteral(") values (") + Params(kLineWritten) + QStringLiteral(")");
  l.UpdateSQL = QStringLiteral("update VW_INT_REPAIRBODY set ") + Assignments(kLineWritten) +
                QStringLiteral(" where ID = :OLD_ID");
  l.DeleteSQL = QStringLiteral("delete from VW_INT_REPAIRBODY where ID = :OLD_ID");
  l.RefreshSQL = QStringLiteral("select ") + kLineFields +
                 QStringLiteral(" from VW_INT_REPAIRBODY where ID = :OLD_ID");
  l.KeyField = QStringLiteral("ID");
  l.Generator = QStringLiteral("GEN_INT_REPAIRBODY_ID");
  // The first two entries have to stay first, since Build picks them by index. The others are
  // looked up by name and may stand in any order after them.
  d.DataSets = {
      h,
      l,
      RepStatement("qryRest",
                   "select tovar_amount from m_tovar_agg where tovar_code = :CODE and storage_id = "
                   ":STORAGE"),
      RepStatement(
          "qryRestCard",
          "select first 1 t.name, coalesce(t.min_amount, 0), coalesce(t.ttype, 0) from r_tovar t "
          "join inc_deliverybody d on d.tovar_id = t.id where d.int_ean13 = :CODE"),
      RepStatement("qryUndelete", "update int_repairbody set deleted = 0 where repair_id = :ID"),
      RepStatement("spFinish", "execute procedure REPAIR_FINISH (:REPAIR_ID, :OPERATOR_ID)"),
      RepStatement("spRefuse",
                   "execute procedure REPAIR_REFUSE (:REPAIR_ID, :OPERATOR_ID, :REASON)"),
      RepStatement("spDiscount", "execute procedure REPAIR_SET_SLL_PRICE (:REPAIR_ID, :SLL_PRICE)"),
      RepStatement(
          "qryCloneSource",
          "select tovar_id, tovar_serial, tovar_state, repair_defect, repair_note, repair_note2, "
          "client_name, client_phone from int_repair where id = :ID"),
      RepStatement("qryBalance", "select key_value from s_settings where key_name = 'SMS_BALANCE'"),
  };
  TGridDecl hg;
  hg.Name = QStringLiteral("edbHeaders");
  hg.DataSet = h.Name;
  // The client's access code and cloud account are kept for the workshop but never shown by
  // default.
  hg.Columns = {RepCol("ID", "ІД", 40, false),
                RepCol("REPAIR_NUMBER", "Номер", 50),
                RepCol("INC_REPAIR_TIME", "Час прийому", 95, true, "dd.MM.yy hh:mm"),
                RepCol("GRID_TOVAR_NAME", "Назва товару", 160),
                RepCol("TOVAR_SERIAL", "Серійний номер", 110),
                RepCol("CLIENT_NAME", "Клієнт", 120),
                RepCol("CLIENT_PHONE", "Номер телефону", 100),
                RepCol("REPAIR_DEFECT", "Заявлений дефект", 140),
                RepCol("REPAIR_BEFORE", "Зробити до", 95, true, "dd.MM.yy hh:mm"),
                RepCol("SLL_PRICE", "До оплати", 70, true, "0.00"),
                RepCol("PREORDER_STATUS", "Замовити деталь", 110),
                RepCol("PRIORITY", "Пріоритет", 50, false),
                RepCol("INC_OPERATOR", "Прийняв", 100, false),
                RepCol("EXT_OPERATOR", "Видав", 100, false),
                RepCol("OUT_REPAIR_TIME", "Час видачі", 95, false, "dd.MM.yy hh:mm"),
                RepCol("REPEAT", "Повторно", 50, false),
                RepCol("REPAIR_NOTE", "Примітка", 100, false),
                RepCol("REPAIR_NOTE2", "Нотатка", 100, false),
                RepCol("CLIENT_ADDRESS", "Координати клієнта", 100, false),
                RepCol("CLIENT_PASSWORD", "Пароль доступу", 80, false),
                RepCol("CLIENT_CLOUDID", "iCloud/Google/etc", 80, false),
                RepCol("TOVAR_STATE", "Стан виробу", 80, false),
                RepCol("TOVAR_SERIAL_NEW", "Новий серійний номер", 100, false),
                RepCol("TOVAR_CODE", "Код виробу", 100, false),
                RepCol("COMPLECTATION", "Комплектація", 100, false),
                RepCol("INC_PRICE", "Собівартість ремонту", 70, false, "0.00"),
                RepCol("OUT_PRICE", "Вартість ремонту", 70, false, "0.00"),
                RepCol("FINISHED", "Закінчено", 50, false),
                RepCol("SUCCESS", "Відремонтовано", 50, false),
                RepCol("CANCEL_REASON", "Код причини відмови", 50, false),
                RepCol("COMMITED", "Проведено", 50, false),
                RepCol("LASTSMS_TS", "Час відправки смс", 95, false),
                RepCol("STORAGE", "Склад", 40, false),
                RepCol("CACHEDESK", "Каса", 40, false)};
  // Index 10 is PREORDER_STATUS, counting ID as 0; a column inserted before it requires a new
  // index here and in the next assignment. Keys and Picks run in parallel, so the stored value "2"
  // stands for "Деталь замовлено".
  hg.Columns[10].Keys = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                         QStringLiteral("3")};
  hg.Columns[10].Picks = {QStringLiteral("Не потрібно замовляти деталь"),
                          QStringLiteral("Замовити деталь"), QStringLiteral("Деталь замовлено"),
                          QStringLiteral("Деталь отримана")};
  TGridDecl lg;
  lg.Name = QStringLiteral("edbContents");
  lg.DataSet = l.Name;
  lg.ReadOnly = false;
  lg.Columns = {RepCol("PAPER_POS", "№ п/п", 40),
                RepCol("TOVAR_CODE", "Код товару", 110),
                RepCol("TOVAR_NAME", "Назва деталі", 220),
                RepCol("TOVAR_AMOUNT", "Кількість", 60, true, "0.000"),
                RepCol("TOVAR_OUT", "Ціна", 70, true, "0.00"),
                RepCol("TOVAR_SLL", "До оплати", 70, true, "0.00"),
                RepCol("TOVAR_SERIAL", "Серійний номер", 100),
                RepCol("OPERATOR_NAME", "Майстер", 120),
                RepCol("NOTE", "Примітка", 120),
                RepCol("TOVAR_INC", "Собівартість", 70, false, "0.00"),
                RepCol("TOVAR_ID", "ІД товару", 50, false),
                RepCol("OPERATOR_ID", "ІД майстра", 50, false)};
  // Editing is opened for six fields by name, and the rest of the line is locked. A column added
  // to the list above is thus read-only until its field is named here. Names of parts and workers
  // are not among the written fields, so an edit of them would have nowhere to go.
  for (TColumnDecl& c : lg.Columns)
    c.ReadOnly =
        !QStringList{"TOVAR_CODE", "TOVAR_AMOUNT", "TOVAR_OUT", "TOVAR_SLL", "TOVAR_SERIAL", "NOTE"}
             .contains(c.Field);
  d.Grids = {hg, lg};
  return d;
}

// The numbers hold blue in the high byte and red in the low one, the reverse of the usual RRGGBB.
// For example 0x00D7FF gives red 255, green 215, blue 0, a gold; read the other way round it would
// be a light blue.
QColor Bgr(unsigned v) {
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

}  // namespace

namespace RepairTexts {

// Strips the common prefix so that the part that differs is visible in a narrow column:
// "Стільниковий термінал X100" becomes "X100". The prefix ends in a space, so the result does not
// start with one, and the comparison is case-sensitive. Other names pass unchanged.
QString GridTovarName(const QString& name) {
  static const QString prefix = QStringLiteral("Стільниковий термінал ");
  return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

QString AddInfo(const QString& name, const QString& phone, const QDateTime& incTime,
                const QString& state, const QString& complect) {
  // Substitutes "не задано" for an empty value, so a missing name, phone, state or set of
  // accessories leaves no gap in the sentence. An invalid intake time is turned into an empty
  // string first and gets the same words.
  auto or_ = [](const QString& v) { return v.isEmpty() ? QStringLiteral("не задано") : v; };
  return QStringLiteral("Здав: ") + or_(name) + QStringLiteral(" (") + or_(phone) +
         QStringLiteral(")\r\nздано в ремонт: ") +
         or_(incTime.isValid() ? incTime.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString()) +
         QStringLiteral(", стан виробу: ") + or_(state) + QStringLiteral(", комплектація: ") +
         or_(complect);
}

}  // namespace RepairTexts

// Built once at the first call. Build and Sql both read this single instance, so neither may
// assume it can alter it.
const TListWindowDecl& TfrmRepair::Declaration() {
  static const TListWindowDecl decl = MakeDeclaration();
  return decl;
}

// Searches the declared statements from first to last and returns the text of the first with that
// name. A name that is not declared gives an empty string, not an error, so a misspelling shows up
// when the caller runs the query.
QString TfrmRepair::Sql(const char* name) {
  for (const TDataSetDecl& d : Declaration().DataSets)
    if (d.Name == QLatin1String(name)) return d.SelectSQL;
  return {};
}

TfrmRepair::TfrmRepair(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Build();
}

// Gives null when the main window is of another class, so a caller has to allow for that before
// using the result.
TfrmServiceMain* TfrmRepair::Main() const { return qobject_cast<TfrmServiceMain*>(Context().Main); }

// Without settings an empty node is returned, so callers can read from it directly and get the
// defaults they pass in.
TSettingsNode TfrmRepair::Behaviour() const {
  TAppSettings* s = Context().Settings();
  return s ? s->BehaviourNode() : TSettingsNode();
}

// Creates the datasets, then the widgets, then the event handlers, which refer to both. No data is
// read here: InitializeForm opens the datasets and starts the clock.
void TfrmRepair::Build() {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsHeaders = MakeDataSet(decl.DataSets[0]);
  fdsContents = MakeDataSet(decl.DataSets[1]);
  // TOVAR_NAME stays in the dataset in full for the label on the right; just the grid uses the
  // shortened form. The field name has to equal the one in the grid's declaration.
  fdsHeaders->AddCalculatedField(
      QStringLiteral("GRID_TOVAR_NAME"), [](const TFbDataSet& ds, int row) -> QVariant {
        return RepairTexts::GridTovarName(
            ds.Value(row, ds.FieldIndex(QStringLiteral("TOVAR_NAME"))).toString());
      });

  auto* root = new QVBoxLayout(ContentArea());
  root->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splVertical"));
  root->addWidget(split);
  edbHeaders = new TDBGrid(split);
  edbHeaders->setObjectName(decl.Grids[0].Name);
  edbHeaders->SetModel(new TFbDataSetModel(fdsHeaders, this));
  edbHeaders->SetReadOnly(true);
  edbHeaders->SetColumns(decl.Grids[0].Columns);
  auto* right = new QWidget(split);
  right->setObjectName(QStringLiteral("pnlRight"));
  auto* rl = new QVBoxLayout(right);
  // Fills the member passed by reference and also returns it, so a label can be created and placed
  // in one expression. Word wrap lets long repair texts grow downwards instead of widening the
  // right panel.
  auto label = [&](QLabel*& l, const char* name, const char* text) {
    l = new QLabel(QString::fromUtf8(text), right);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
  };
  rl->addWidget(label(lblTovarName, "lblTovarName", "Товар"));
  QFont big = lblTovarName->font();
  big.setBold(true);
  lblTovarName->setFont(big);
  rl->addWidget(label(lblDefect, "lblDefect", "Заявлений дефект"));
  rl->addWidget(label(lblAddInfo, "lblAddInfo", "Додаткова інформація"));
  // The part-line commands on one row, the completion commands below them: one row of all
  // five would make the panel wider than a laptop's screen.
  auto* buttons = new QGridLayout;
  int placed = 0;
  // Takes the handler as a member pointer, so each button is created, named, connected and placed
  // by one call.
  auto button = [&](QPushButton*& b, const char* name, const char* text,
                    void (TfrmRepair::*click)()) {
    b = new QPushButton(QString::fromUtf8(text), right);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    // The first three buttons fill row 0 and the following ones row 1. The fourth arrives with
    // placed = 3 and lands in column 0 of the second row, the fifth in column 1. The order of the
    // calls below therefore decides the arrangement.
    const int row = placed < 3 ? 0 : 1;
    const int column = placed < 3 ? placed : placed - 3;
    buttons->addWidget(b, row, column);
    ++placed;
  };
  button(btnAdd, "btnAdd", "Додати позицію", &TfrmRepair::btnAddClick);
  button(btnDelete, "btnDelete", "Видалити позицію", &TfrmRepair::btnDeleteClick);
  button(btnUndelete, "btnUndelete", "Відмінити видалення", &TfrmRepair::btnUndeleteClick);
  button(btnSuccess, "btnSuccess", "Ремонт завершено успішно", &TfrmRepair::btnSuccessClick);
  button(btnNonSuccess, "btnNonSuccess", "Ремонт завершено невдало",
         &TfrmRepair::btnNonSuccessClick);
  rl->addLayout(buttons);
  edbContents = new TDBGrid(right);
  edbContents->setObjectName(decl.Grids[1].Name);
  edbContents->SetModel(new TFbDataSetModel(fdsContents, this));
  edbContents->SetColumns(decl.Grids[1].Columns);
  edbContents->SetReadOnly(false);
  rl->addWidget(edbContents, 1);
  rl->addWidget(label(lblRestCode, "lblRestCode", "Залишок"));
  rl->addWidget(label(lblCheckSumm, "lblCheckSumm", "Всього за ремонт:"));
  auto* money = new QGridLayout;
  money->addWidget(label(lblReduce, "lblReduce", "Знижка, грн"), 0, 0);
  edtReduce = new QLineEdit(QStringLiteral("0,00"), right);
  edtReduce->setObjectName(QStringLiteral("edtReduce"));
  money->addWidget(edtReduce, 0, 1);
  money->addWidget(label(lblPercReduce, "lblPercReduce", "Знижка, %"), 0, 2);
  edePercReduce = new QSpinBox(right);
  edePercReduce->setObjectName(QStringLiteral("edePercReduce"));
  edePercReduce->setRange(0, 100);
  money->addWidget(edePercReduce, 0, 3);
  money->addWidget(label(lblPayed, "lblPayed", "Оплачено:"), 1, 0);
  edtPayed = new QLineEdit(QStringLiteral("0,00"), right);
  edtPayed->setObjectName(QStringLiteral("edtPayed"));
  money->addWidget(edtPayed, 1, 1);
  money->addWidget(label(lblRest, "lblRest", "Здача:"), 1, 2, 1, 2);
  rl->addLayout(money);
  rl->addWidget(label(txtClock, "txtClock", ""));
  edbHeaders->setMinimumWidth(420);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  // The discount fields react when editing ends, so a half-typed number does not count as a
  // discount. The paid amount below reacts to each change of its text, which keeps the displayed
  // change up to date while typing.
  connect(edtReduce, &QLineEdit::editingFinished, this, [this] { edtReduceChange(); });
  connect(edePercReduce, &QSpinBox::editingFinished, this, [this] { edePercReduceChange(); });
  connect(edtPayed, &QLineEdit::textChanged, this, [this] { edtPayedChange(); });
  tmrClock = new QTimer(this);
  tmrClock->setObjectName(QStringLiteral("tmrClock"));
  // The label shows minutes, so a tick each ten seconds keeps it at most about that far behind.
  tmrClock->setInterval(10000);
  connect(tmrClock, &QTimer::timeout, this, [this] {
    txtClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
  });

  // Fills in the session's storage, desk and contractor just where the record has none, so a
  // repair that already carries them keeps its own when edited at another desk. The contractor is
  // set only for an ID above 0, leaving the field null otherwise.
  fdsHeaders->BeforePost.Add([this](TFbDataSet& ds) {
    TfrmParentMain* main = Context().Main;
    if (ds.FieldValue(QStringLiteral("STORAGE")).isNull())
      ds.SetFieldValue(QStringLiteral("STORAGE"), main->Session().StorageID());
    if (ds.FieldValue(QStringLiteral("CACHEDESK")).isNull())
      ds.SetFieldValue(QStringLiteral("CACHEDESK"), main->Session().CachedeskID());
    if (ds.FieldValue(QStringLiteral("INT_CONTRAGENT")).isNull() &&
        main->Session().ContractorID() > 0)
      ds.SetFieldValue(QStringLiteral("INT_CONTRAGENT"), main->Session().ContractorID());
  });
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { AfterHeaderScroll(); });
  // A new line is bound to the repair selected at the moment of posting and to the logged-in user.
  // Values already present are kept, so editing another worker's line does not change its
  // OPERATOR_ID.
  fdsContents->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("REPAIR_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("REPAIR_ID"), RepairID());
    if (ds.FieldValue(QStringLiteral("OPERATOR_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("OPERATOR_ID"), Context().Main->Session().UserID());
  });
  // A posted line changes the repair's sums.
  fdsContents->AfterPost.Add(
      [this](TFbDataSet&) { QTimer::singleShot(0, this, [this] { RefreshRepair(); }); });

  // Typed codes are scanned; typed amounts and prices are expressions, posted at once.
  if (TDBGridColumn* c = edbContents->Column(QStringLiteral("TOVAR_CODE")))
    c->OnTextEntry = [this](const QString& text, const QVariant& current, QVariant* value,
                            QString*) {
      *value = current;
      const QString code = text.trimmed();
      // The editor hands its text in at Enter and again as it closes: one code, one line.
      if (code.isEmpty() || FCodeEntryPending) return true;
      FCodeEntryPending = true;
      // Deferred until the editor has finished with the cell, because cancelling the row beneath
      // an open editor would pull it away. The flag is lowered first, so a further code can be
      // entered as soon as this one is handled.
      QTimer::singleShot(0, this, [this, code] {
        FCodeEntryPending = false;
        // A row that was being inserted just to type the code is dropped before the scan is
        // processed.
        if (fdsContents->State() == TFbDataSetState::Insert) fdsContents->Cancel();
        // A code of 13 characters goes on as typed; one of 12, or any other length, passes through
        // ExpandInternalCode first.
        ScanInput(code.size() == 13 ? code : ExpandInternalCode(code));
      });
      return true;
    };
  for (const char* field : {"TOVAR_AMOUNT", "TOVAR_OUT", "TOVAR_SLL"})
    if (TDBGridColumn* c = edbContents->Column(QString::fromLatin1(field)))
      c->OnTextEntry = [this](const QString& text, const QVariant& current, QVariant* value,
                              QString* error) {
        // The current cell value is passed along because the text may be an expression relative to
        // it. Text that cannot be evaluated is refused with a message, and returning false marks
        // the entry as rejected.
        if (!CellExpression(text, current, value)) {
          *error = QStringLiteral("Значення має бути числом або виразом.");
          return false;
        }
        // "-5" over an amount of 3 would make the repair cost less than nothing.
        if (DecimalValue(*value).Sign() < 0) {
          LogLine(llInfo, QStringLiteral("A part line value below zero refused: %1").arg(text));
          *error = QStringLiteral("Значення не може бути від'ємним.");
          return false;
        }
        // The value is handed back through the pointer, so the post has to wait until this handler
        // has returned. The state is checked again at that point: a row no longer in edit, or one
        // still being inserted, is not posted here.
        QTimer::singleShot(0, this, [this] {
          if (fdsContents->State() == TFbDataSetState::Edit) fdsContents->Post();
        });
        return true;
      };
}

QAbstractItemModel* TfrmRepair::HeaderDS() const { return edbHeaders->Model(); }
QAbstractItemModel* TfrmRepair::PrintingDS() const { return edbContents->Model(); }

// Guards the header reads elsewhere in this class. An open dataset is not enough: it also needs at
// least one row and a valid position.
bool TfrmRepair::HasRepair() const {
  return fdsHeaders->Active() && !fdsHeaders->IsEmpty() && fdsHeaders->RecNo() >= 0;
}

// 0 means that no repair is selected. SyncContents passes that on as MAS_ID, and AfterHeaderScroll
// compares it like an ordinary ID.
qint64 TfrmRepair::RepairID() const {
  return HasRepair() ? fdsHeaders->FieldValue(QStringLiteral("ID")).toLongLong() : 0;
}

// The document name and type are set before the base class initialises, so they are in place when
// it runs. The type has to agree with DocumentType in the declaration, which is also 32.
void TfrmRepair::InitializeForm() {
  FDocumentName = QStringLiteral("Ремонт виробу");
  FDocumentType = 32;
  TfrmParentChild::InitializeForm();
  FReduceChanging = false;
  fConvertDocs.clear();
  fdsHeaders->Open();
  // The list is ordered by ID, so the window starts at the repair with the highest one.
  fdsHeaders->Last();
  // Opened explicitly, because AfterHeaderScroll reloads the part lines just when they are already
  // open. Without this first call the scroll handler would leave them closed.
  SyncContents();
  AfterHeaderScroll();
  // The first matching state decides the colour: handed over, then successful, then finished, then
  // the state of the ordered part, and last the deadline. Values are read by the row given, since
  // rows other than the current one are drawn. ShowRepairInfo repeats the same order and colours
  // for its label, so both have to change together.
  edbHeaders->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    auto v = [&](const char* f) {
      return fdsHeaders->Value(row, fdsHeaders->FieldIndex(QString::fromLatin1(f)));
    };
    const int preorder = v("PREORDER_STATUS").toInt();
    if (v("COMMITED").toInt() == 1) {
      style.Background = Bgr(0xC0DCC0);
    } else if (v("SUCCESS").toInt() == 1) {
      style.Background = Bgr(0x008000);
      style.Foreground = Qt::white;
    } else if (v("FINISHED").toInt() == 1) {
      style.Background = Bgr(0x8080F0);
      style.Foreground = Qt::white;
    } else if (preorder <= 0) {
      // Marks a repair due within 3600 seconds or already late: at 14:00 a deadline of 14:45 is
      // marked and one of 15:30 is not. A missing deadline is invalid and leaves the row plain.
      if (v("REPAIR_BEFORE").toDateTime().isValid() &&
          v("REPAIR_BEFORE").toDateTime() < QDateTime::currentDateTime().addSecs(3600)) {
        style.Background = Bgr(0x00008B);
        style.Foreground = Qt::white;
      }
    } else {
      // Status 1 and 2 have their own colours, and a higher value takes the third.
      style.Background = Bgr(preorder == 1 ? 0x00D7FF : preorder == 2 ? 0x00A5FF : 0x20A5DA);
      style.Foreground = Qt::white;
    }
  });
  // The default hides the discount: the repair's price is its lines'.
  const bool hide = Behaviour().GetBoolByPath(QStringLiteral("repare.show_reduce_controls"), true);
  for (QWidget* w : {static_cast<QWidget*>(lblReduce), static_cast<QWidget*>(edtReduce),
                     static_cast<QWidget*>(lblPercReduce), static_cast<QWidget*>(edePercReduce)})
    w->setVisible(!hide);
  // Set once by hand, as the timer's first tick comes ten seconds later.
  txtClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
  tmrClock->start();
}

// The dataset is closed before the new ID is bound, so Open runs the query for the repair now
// selected.
void TfrmRepair::SyncContents() {
  if (fdsContents->Active()) fdsContents->Close();
  fdsContents->SetParam(QStringLiteral("MAS_ID"), RepairID());
  fdsContents->Open();
}

void TfrmRepair::AfterHeaderScroll() {
  // Compares the ID the lines were loaded for with the current one, so an event on the same repair
  // does not reload them or lose the position among them.
  if (fdsContents->Active() &&
      fdsContents->Param(QStringLiteral("MAS_ID")).toLongLong() != RepairID())
    SyncContents();
  // An amount typed for one customer must not be used for the next. Clearing the field also
  // triggers edtPayedChange, which resets the change label. While the same repair stays selected
  // the amount is kept.
  if (RepairID() != FPayedRepairID) {
    FPayedRepairID = RepairID();
    edtPayed->clear();
  }
  ShowRepairInfo();
  UpdateRepairButtons();
  ShowReduce();
}

// Depends on COMMITED alone: a finished repair that has not been handed over can still be changed.
// Without a selected repair everything is disabled as well.
void TfrmRepair::UpdateRepairButtons() {
  const bool open = HasRepair() && fdsHeaders->FieldValue(QStringLiteral("COMMITED")).toInt() == 0;
  for (QPushButton* b : {btnAdd, btnDelete, btnUndelete, btnSuccess, btnNonSuccess})
    b->setEnabled(open);
  // A handed-over repair's lines are its record: the database refuses their changes.
  edbContents->SetReadOnly(!open);
}

// Fills the labels on the right from the current header row, or restores their captions when there
// is none, so texts of an earlier repair do not remain.
void TfrmRepair::ShowRepairInfo() {
  if (!HasRepair()) {
    lblTovarName->setText(QStringLiteral("Товар"));
    lblDefect->setText(QStringLiteral("Заявлений дефект"));
    lblAddInfo->setText(QStringLiteral("Додаткова інформація"));
    lblCheckSumm->setText(QStringLiteral("Всього за ремонт:"));
    return;
  }
  auto s = [&](const char* f) { return fdsHeaders->FieldValue(QString::fromLatin1(f)).toString(); };
  auto i = [&](const char* f) { return fdsHeaders->FieldValue(QString::fromLatin1(f)).toInt(); };
  lblTovarName->setText(s("TOVAR_NAME"));
  lblDefect->setText(QStringLiteral("Заявлений дефект: ") + s("REPAIR_DEFECT") +
                     (i("REPEAT") == 1 ? QStringLiteral(" (повторно)") : QString()));
  QString info =
      RepairTexts::AddInfo(s("CLIENT_NAME"), s("CLIENT_PHONE"),
                           fdsHeaders->FieldValue(QStringLiteral("INC_REPAIR_TIME")).toDateTime(),
                           s("TOVAR_STATE"), s("COMPLECTATION"));
  lblCheckSumm->setText(
      QStringLiteral("Вартість ремонту: ") +
      UserNumberText(fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal()));
  // Tested for null and not for 0, because 0 can be a real code: an entry without an Index is read
  // as 0.
  if (!fdsHeaders->FieldValue(QStringLiteral("CANCEL_REASON")).isNull())
    info += QStringLiteral(". Причина відмови: ") + GetCancelReasonStr(i("CANCEL_REASON"));
  if (!fdsHeaders->FieldValue(QStringLiteral("LASTSMS_TS")).isNull())
    info += QStringLiteral(". СМС відправлено о ") +
            fdsHeaders->FieldValue(QStringLiteral("LASTSMS_TS"))
                .toDateTime()
                .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
  lblAddInfo->setText(info);
  // Starts from the normal text colour, which stays when no state below applies, for instance with
  // no part to order and a deadline more than an hour away.
  QColor colour = palette().color(QPalette::WindowText);
  const int preorder = i("PREORDER_STATUS");
  if (i("COMMITED") == 1)
    colour = Bgr(0xC0DCC0);
  else if (i("SUCCESS") == 1)
    colour = Bgr(0x008000);
  else if (i("FINISHED") == 1)
    colour = Bgr(0x8080F0);
  else if (preorder < 1) {
    const QDateTime due = fdsHeaders->FieldValue(QStringLiteral("REPAIR_BEFORE")).toDateTime();
    if (due.isValid() && due < QDateTime::currentDateTime().addSecs(3600)) colour = Bgr(0x00008B);
  } else
    colour = Bgr(preorder == 1 ? 0x00D7FF : preorder == 2 ? 0x00A5FF : 0x20A5DA);
  lblAddInfo->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
}

// Reads the codes from the settings at each call. A missing Index counts as 0, as it does when the
// refusal dialog fills its list, so both map a code to the same entry. If two entries share a
// code, the first wins; an unknown code gives a fixed text instead of an empty one.
QString TfrmRepair::GetCancelReasonStr(int ReasonCode) const {
  const TSettingsNode codes = Behaviour().Node(QStringLiteral("CancelCodes"));
  for (int n = 0; n < codes.Count(); ++n) {
    const TSettingsNode e = codes.NodeAt(n);
    if (e.Contains(QStringLiteral("Description")) &&
        e.GetInt(QStringLiteral("Index"), 0) == ReasonCode)
      return e.GetStr(QStringLiteral("Description"));
  }
  return QStringLiteral("Причина не зареєстрована");
}

// Derives the discount from the two stored prices. With OUT_PRICE 400 and SLL_PRICE 300 the
// difference is 100, and 100 * 100 / 400 gives 25 percent. FReduceChanging is raised while the
// fields are being filled from the record, as opposed to by the user, and has to be lowered again
// at the end.
void TfrmRepair::ShowReduce() {
  FReduceChanging = true;
  if (HasRepair()) {
    const TDecimal out = fdsHeaders->FieldByName(QStringLiteral("OUT_PRICE")).AsDecimal();
    const TDecimal sll = fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal();
    const TDecimal diff = out - sll;
    edtReduce->setText(UserNumberText(diff));
    // The price must be at least 0.01, which also rules out a division by zero, and so must the
    // discount. When SLL_PRICE exceeds OUT_PRICE the percentage is therefore shown as 0, although
    // the amount field shows the negative difference.
    const bool some = out.Compare(TDecimal::FromMantissa(1, 2)) >= 0 &&
                      diff.Compare(TDecimal::FromMantissa(1, 2)) >= 0;
    edePercReduce->setValue(some ? int(diff.Multiply(TDecimal(100), 4).Divide(out, 0).ToInt64())
                                 : 0);
  } else {
    edtReduce->setText(QStringLiteral("0,00"));
    edePercReduce->setValue(0);
  }
  FReduceChanging = false;
}

// An empty field is treated apart from an unreadable one: it restores the plain caption, while
// text that is not a number, or a missing repair, gives a message. For a price of 350 and 500 paid
// the result is 150; a smaller payment gives a negative number, which is the sum still owed.
void TfrmRepair::edtPayedChange() {
  TDecimal paid;
  if (edtPayed->text().trimmed().isEmpty()) {
    lblRest->setText(QStringLiteral("Здача:"));
    return;
  }
  if (!HasRepair() || !TryReadUserNumber(edtPayed->text(), paid)) {
    lblRest->setText(QStringLiteral("Не можу порахувати здачу"));
    return;
  }
  lblRest->setText(
      QStringLiteral("Здача: ") +
      UserNumberText(paid - fdsHeaders->FieldByName(QStringLiteral("SLL_PRICE")).AsDecimal()) +
      QStringLiteral(" грн."));
}

// Shows how much of a part is left in the session's storage. The amount and the product card come
// from separate queries, since a part without a stock row still has a name and a minimum to show.
void TfrmRepair::DrawRestCode(const QString& TovarCode) {
  TFbDatabase* db = Context().Database;
  double rest = 0;
  try {
    rest =
        TFbQuery::SelectValue(db, Context().Read, Sql("qryRest"),
                              {{QStringLiteral("CODE"), TovarCode},
                               {QStringLiteral("STORAGE"), Context().Main->Session().StorageID()}})
            .toDouble();
  } catch (const std::exception&) {
    // A failed stock query is treated like an absent stock row: the remainder counts as 0.
    rest = 0;
  }
  TFbQuery q(db, Context().Read);
  q.SetSQL(Sql("qryRestCard"));
  q.SetParam(QStringLiteral("CODE"), TovarCode);
  q.ExecQuery();
  // An unknown code, or a card whose ttype is not 1, leaves the label as it was.
  if (q.Eof() || q.Field(2).Value().toInt() != 1) return;
  const QString name = q.Field(0).AsString();
  const double min = q.Field(1).Value().toDouble();
  q.Close();
  // Red also covers equality: with a minimum of 2, a remainder of 2 is red and 3 is not. The empty
  // style removes the red left by an earlier part.
  lblRestCode->setStyleSheet(rest > min ? QString() : QStringLiteral("color: red"));
  lblRestCode->setText(
      QStringLiteral("Залишилось %1 одиниць товару %2 ").arg(QString::number(rest, 'f', 2), name));
}
