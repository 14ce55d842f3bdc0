/*
 * Builds two dialogs about repairs: a free-text search with a detail panel, and a day's cash
 * report with totals. Each keeps its SQL, columns and captions in a declaration created on first
 * use, and its constructor turns that into datasets and grids by position. In the search, Enter or
 * the button reopens the result set, and a move to another row refills the labels and reloads the
 * part lines by the found repair's ID. The report loads when it is shown and binds one parameter
 * set to both its list and its summary query.
 */
#include "d_searchrepared.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "f_repare.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbfield.h"
#include "u_fbquery.h"

namespace {

// Field names and formats are plain ASCII, so Latin-1 is enough for them. Captions hold Cyrillic
// text and have to be decoded as UTF-8, or the headers would come out garbled.
TColumnDecl SrCol(const char* field, const char* caption, int width = 80, const char* format = "") {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.Format = QString::fromLatin1(format);
  return c;
}

// A column of the data the grid does not show by default: the column chooser offers it.
TColumnDecl SrHidden(const char* field, const char* caption, int width = 80,
                     const char* format = "") {
  TColumnDecl c = SrCol(field, caption, width, format);
  // Both flags are cleared so that the column's current state and its default agree from the
  // start.
  c.DefaultVisible = false;
  c.Visible = false;
  return c;
}

// The order of both lists matters: the constructor takes index 0 of DataSets and Grids for the
// results and index 1 for the part lines, so a new entry belongs at the end. The grid column
// GRID_TOVAR_NAME has no counterpart in the select; the constructor adds it as a calculated field
// under exactly that name.
TListWindowDecl MakeSearchDecl() {
  TListWindowDecl d;
  d.Name = QStringLiteral("dlgSearchRepared");
  d.Title = QStringLiteral("Пошук");
  // In the part lines the left joins keep a line whose product or worker is not found. A null
  // operand makes a whole SQL concatenation null, so each half of the master's name is coalesced
  // to '' first; with just a surname the result would begin with a space, which trim removes.
  // ShowResultInfo sets MAS_ID before it opens this set.
  d.DataSets = {
      {.Name = QStringLiteral("fdsSearchResult"),
       .SelectSQL = QStringLiteral("select ID, INT_CONTRAGENT, EXT_CONTRAGENT, INC_OPERATOR_ID, "
                                   "INC_OPERATOR, OUT_OPERATOR_ID, OUT_OPERATOR, "
                                   "REPEAT, INC_REPAIR_TIME, OUT_REPAIR_TIME, REPAIR_NUMBER, "
                                   "REPAIR_DEFECT, REPAIR_NOTE, CLIENT_NAME, "
                                   "CLIENT_PHONE, TOVAR_ID, TOVAR_NAME, TOVAR_STATE, TOVAR_SERIAL, "
                                   "TOVAR_SERIAL_NEW, TOVAR_CODE, COMPLECTATION, "
                                   "INC_PRICE, OUT_PRICE, SLL_PRICE, COMMITED, SUCCESS, FINISHED "
                                   "from SEARCH_REPAIRS(:SEARCH_STRING)")},
      {.Name = QStringLiteral("fdsContents"),
       .SelectSQL = QStringLiteral("select b.ID, b.REPAIR_ID, b.TOVAR_ID, b.TOVAR_CODE, t.NAME, "
                                   "b.TOVAR_AMOUNT, b.TOVAR_INC, b.TOVAR_OUT, "
                                   "b.TOVAR_SLL, b.TOVAR_SERIAL, b.OPERATOR_ID, "
                                   "trim(coalesce(w.NAME, '') || ' ' || coalesce(w.SURNAME, '')) "
                                   "as MASTER, b.NOTE from INT_REPAIRBODY b left join R_TOVAR t on "
                                   "t.ID = b.TOVAR_ID left join R_WORKERS w "
                                   "on w.ID = b.OPERATOR_ID where b.REPAIR_ID = :MAS_ID and "
                                   "b.DELETED = 0 order by b.PAPER_POS, b.ID")}};
  // TOVAR_NAME is selected but has no column of its own: the grid shows the shortened
  // GRID_TOVAR_NAME, while the label above the part lines shows the full name.
  d.Grids = {
      {.Name = QStringLiteral("edbSearchResult"),
       .DataSet = QStringLiteral("fdsSearchResult"),
       .Columns = {SrCol("ID", "ІД", 40),
                   SrCol("REPAIR_NUMBER", "Номер квитанції", 60),
                   SrCol("INC_REPAIR_TIME", "Час прийому", 95, "dd.MM.yy hh:mm"),
                   SrCol("OUT_REPAIR_TIME", "Час видачі", 95, "dd.MM.yy hh:mm"),
                   SrCol("GRID_TOVAR_NAME", "Назва виробу", 150),
                   SrCol("TOVAR_SERIAL", "Серійний номер", 110),
                   SrCol("CLIENT_NAME", "Клієнт", 120),
                   SrCol("CLIENT_PHONE", "Телефон", 100),
                   SrCol("REPAIR_DEFECT", "Заявлений дефект", 120),
                   SrCol("SLL_PRICE", "Оплачено за ремонт", 70, "0.00"),
                   SrCol("INC_OPERATOR", "Прийняв", 100),
                   SrCol("OUT_OPERATOR", "Видав", 100),
                   SrHidden("INT_CONTRAGENT", "Вн.контрагент", 60),
                   SrHidden("EXT_CONTRAGENT", "Зовн.контрагент", 60),
                   SrHidden("INC_OPERATOR_ID", "ІД прийому", 50),
                   SrHidden("OUT_OPERATOR_ID", "ІД видачі", 50),
                   SrHidden("REPEAT", "Повторно", 50),
                   SrHidden("REPAIR_NOTE", "Примітка", 120),
                   SrHidden("TOVAR_ID", "ІД виробу", 50),
                   SrHidden("TOVAR_STATE", "Стан виробу", 100),
                   SrHidden("TOVAR_SERIAL_NEW", "Новий серійний номер", 110),
                   SrHidden("TOVAR_CODE", "Код товару", 110),
                   SrHidden("COMPLECTATION", "Комплектація", 120),
                   SrHidden("INC_PRICE", "Собівартість ремонту", 70, "0.00"),
                   SrHidden("OUT_PRICE", "Вартість ремонту", 70, "0.00"),
                   SrHidden("COMMITED", "Видано", 50),
                   SrHidden("SUCCESS", "Ремонт успішний", 50),
                   SrHidden("FINISHED", "Завершено", 50)}},
      {.Name = QStringLiteral("edbContents"),
       .DataSet = QStringLiteral("fdsContents"),
       .Columns = {SrCol("TOVAR_CODE", "Код товару (послуги)", 110),
                   SrCol("NAME", "Назва товару (послуги)", 200),
                   SrCol("TOVAR_AMOUNT", "Кількість", 60, "0.000"),
                   SrCol("TOVAR_SLL", "Ціна продажу", 70, "0.00"), SrCol("MASTER", "Майстер", 120),
                   SrCol("NOTE", "Примітка", 100), SrHidden("ID", "ІД", 50),
                   SrHidden("REPAIR_ID", "ІД ремонту", 50), SrHidden("TOVAR_ID", "ІД товару", 50),
                   SrHidden("TOVAR_INC", "Прихід.ціна", 70, "0.00"),
                   SrHidden("TOVAR_OUT", "Відпуск.ціна", 70, "0.00"),
                   SrHidden("TOVAR_SERIAL", "Серійний номер", 110),
                   SrHidden("OPERATOR_ID", "ІД майстра", 50)}}};
  return d;
}

// Just the first statement becomes a dataset with a grid. The second is kept here for its text,
// which FormShow runs as a one-off query. Both take the same three parameters, so one list can be
// bound to each.
TListWindowDecl MakeReportDecl() {
  TListWindowDecl d;
  d.Name = QStringLiteral("dlgReport");
  d.Title = QStringLiteral("Касовий звіт за день");
  // The field order of qryCounts is fixed by FormShow, which reads it by position: PAID is field 0
  // and SUMM is field 4.
  d.DataSets = {
      {.Name = QStringLiteral("fdsReport"),
       .SelectSQL =
           QStringLiteral("select TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_SERIAL, TOVAR_AMOUNT, "
                          "TOVAR_OWNER, REPAIR_NUMBER, "
                          "REPAIR_INC_SUMM, REPAIR_OUT_SUMM, REPAIR_SLL_SUMM, REPAIR_OPERATOR from "
                          "GET_REPAIRREPORT(:CACHEDESK, :STORAGE, :REPORT_DATE)")},
      {.Name = QStringLiteral("qryCounts"),
       .SelectSQL = QStringLiteral("select PAID, FREE, REFUSED, GIVEN_OUT, SUMM from "
                                   "GET_REPAIRCOUNTS(:CACHEDESK, :STORAGE, :REPORT_DATE)")}};
  d.Grids = {
      {.Name = QStringLiteral("edbReport"),
       .DataSet = QStringLiteral("fdsReport"),
       .Columns = {SrCol("TOVAR_ID", "ІД товару", 50), SrCol("TOVAR_CODE", "Код товару", 110),
                   SrCol("TOVAR_NAME", "Назва товару", 200),
                   SrCol("TOVAR_SERIAL", "Серійний номер", 110),
                   SrCol("TOVAR_AMOUNT", "Кількість", 60, "0.000"),
                   SrCol("TOVAR_OWNER", "Власник", 120), SrCol("REPAIR_NUMBER", "Квитанція", 60),
                   SrCol("REPAIR_INC_SUMM", "Собівартість ремонту", 80, "0.00"),
                   SrCol("REPAIR_OUT_SUMM", "Вартість ремонту", 80, "0.00"),
                   SrCol("REPAIR_SLL_SUMM", "Оплачено за ремонт", 80, "0.00"),
                   SrCol("REPAIR_OPERATOR", "Майстер", 120)}}};
  // Index 9 is REPAIR_SLL_SUMM, counting TOVAR_ID as 0. A column inserted before it would move the
  // total to another column unless this index changes too.
  d.Grids[0].Columns[9].Footer = TColumnFooter::Sum;
  return d;
}

// The grid sits in the given panel, while the model receives owner, which is the dialog itself in
// each call here. Captions, widths and visibility come from the declaration, so a column is
// changed there and not in this helper.
TDBGrid* SrGrid(QWidget* parent, const TGridDecl& decl, TFbDataSet* ds, QObject* owner) {
  auto* g = new TDBGrid(parent);
  g->setObjectName(decl.Name);
  g->SetModel(new TFbDataSetModel(ds, owner));
  g->SetReadOnly(true);
  g->SetColumns(decl.Columns);
  return g;
}

}  // namespace

// The function-local static is built at the first call and then shared, so the returned reference
// stays valid and each dialog instance reads the same declaration.
const TListWindowDecl& TdlgSearchRepared::Declaration() {
  static const TListWindowDecl d = MakeSearchDecl();
  return d;
}

// The constructor opens neither dataset; the first btnGoClick does that. Until then the labels
// show their plain captions and ResultID gives 0.
TdlgSearchRepared::TdlgSearchRepared(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsSearchResult = MakeDataSet(decl.DataSets[0]);
  fdsContents = MakeDataSet(decl.DataSets[1]);
  // The value is computed from the row passed in, not from the current record, because the grid
  // draws rows other than the selected one.
  fdsSearchResult->AddCalculatedField(
      QStringLiteral("GRID_TOVAR_NAME"), [](const TFbDataSet& ds, int row) -> QVariant {
        return RepairTexts::GridTovarName(
            ds.Value(row, ds.FieldIndex(QStringLiteral("TOVAR_NAME"))).toString());
      });
  // Passing ClientArea() installs this layout on it, and a Qt widget holds one layout at most, so
  // further controls have to go into root or a layout nested in it.
  auto* root = new QVBoxLayout(ClientArea());
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Що шукаємо"), ClientArea()));
  edtSearch = new QLineEdit(ClientArea());
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  top->addWidget(edtSearch, 1);
  btnGo = new QPushButton(QStringLiteral("Шукати"), ClientArea());
  btnGo->setObjectName(QStringLiteral("btnGo"));
  top->addWidget(btnGo);
  btnCloneRep = new QPushButton(QStringLiteral("Прийняти повторно"), ClientArea());
  btnCloneRep->setObjectName(QStringLiteral("btnCloneRep"));
  top->addWidget(btnCloneRep);
  root->addLayout(top);
  auto* split = new QSplitter(Qt::Horizontal, ClientArea());
  root->addWidget(split, 1);
  auto* left = new QWidget(split);
  auto* ll = new QVBoxLayout(left);
  ll->addWidget(new QLabel(QStringLiteral("Результат пошуку"), left));
  edbSearchResult = SrGrid(left, decl.Grids[0], fdsSearchResult, this);
  ll->addWidget(edbSearchResult);
  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  lblSelectedTovar = new QLabel(QStringLiteral("Знайдено"), right);
  lblSelectedTovar->setObjectName(QStringLiteral("lblSelectedTovar"));
  lblAddInfo = new QLabel(QStringLiteral("Додаткова інформація"), right);
  lblAddInfo->setObjectName(QStringLiteral("lblAddInfo"));
  // The text built by ShowResultInfo includes a free-form defect description; without wrapping, a
  // long one would push the panel wider.
  lblAddInfo->setWordWrap(true);
  rl->addWidget(lblSelectedTovar);
  rl->addWidget(lblAddInfo);
  edbContents = SrGrid(right, decl.Grids[1], fdsContents, this);
  rl->addWidget(edbContents, 1);
  // Enter in the field and the button share one handler. The lambda on the button also drops the
  // bool that clicked carries.
  connect(edtSearch, &QLineEdit::returnPressed, this, [this] { btnGoClick(); });
  connect(btnGo, &QPushButton::clicked, this, [this] { btnGoClick(); });
  // The press ends the dialog with result 12, which DoSearch hands back to its caller; ResultID
  // names the repair that was selected.
  connect(btnCloneRep, &QPushButton::clicked, this, [this] { SetModalResult(mrCloneRepair); });
  // Attached after the widgets are built, because ShowResultInfo writes to both labels and reopens
  // the part lines; an earlier event would meet null pointers.
  fdsSearchResult->AfterScroll.Add([this](TFbDataSet&) { ShowResultInfo(); });
  FitToScreen();
}

void TdlgSearchRepared::FormShow() {
  TfrmParentDlg::FormShow();
  edtSearch->setFocus();
}

// The search runs before the dialog appears, so it opens with its results already listed. The
// return value is the modal result, not a repair's ID.
int TdlgSearchRepared::DoSearch(const QString& SearchText) {
  edtSearch->setText(SearchText);
  btnGoClick();
  return ShowModal();
}

// 0 stands for no repair: either no search has run yet or the last one found nothing. Active is
// tested first, so an unopened dataset is not asked for its rows or fields.
int TdlgSearchRepared::ResultID() const {
  return fdsSearchResult->Active() && !fdsSearchResult->IsEmpty()
             ? fdsSearchResult->FieldValue(QStringLiteral("ID")).toInt()
             : 0;
}

// Before a repeated search the grid layout is saved, so that LoadGridLayout after the reopening
// brings back what the user has arranged meanwhile. On the first search the dataset is closed and
// there is nothing to save.
void TdlgSearchRepared::btnGoClick() {
  if (fdsSearchResult->Active()) {
    SaveGridLayout(edbSearchResult);
    fdsSearchResult->Close();
  }
  // The text is bound while the dataset is closed, so Open runs the query with the new value. It
  // is passed as typed, neither trimmed nor checked for being empty.
  fdsSearchResult->SetParam(QStringLiteral("SEARCH_STRING"), edtSearch->text());
  fdsSearchResult->Open();
  LoadGridLayout(edbSearchResult);
  // Called directly so that the labels and part lines match the new result even when it is empty
  // and there is no row to scroll to.
  ShowResultInfo();
}

// Each flag counts as set just when it equals 1. Success matters for a finished repair alone: (1,
// 0, 1) gives "Ремонт завершено безуспішно. Пристрій видано клієнту.", while (0, 1, 0) ignores the
// success flag and gives "Ремонт не завершено. Пристрій у майстерні."
QString TdlgSearchRepared::StateText(int finished, int success, int commited) {
  QString s = finished == 1 ? QStringLiteral("Ремонт завершено") +
                                  (success == 1 ? QStringLiteral(" успішно.")
                                                : QStringLiteral(" безуспішно."))
                            : QStringLiteral("Ремонт не завершено.");
  return s + (commited == 1 ? QStringLiteral(" Пристрій видано клієнту.")
                            : QStringLiteral(" Пристрій у майстерні."));
}

// The part lines are closed before anything else, so those of the previously chosen repair cannot
// stay beside another one's description. With an empty result they remain closed.
void TdlgSearchRepared::ShowResultInfo() {
  if (fdsContents->Active()) fdsContents->Close();
  // An empty result describes nothing: the labels go back to their captions.
  if (!fdsSearchResult->Active() || fdsSearchResult->IsEmpty()) {
    lblSelectedTovar->setText(QStringLiteral("Знайдено"));
    lblAddInfo->setText(QStringLiteral("Додаткова інформація"));
    return;
  }
  auto s = [&](const char* f) {
    return fdsSearchResult->FieldValue(QString::fromLatin1(f)).toString();
  };
  // A null time becomes an invalid QDateTime, whose toString is empty, so a device not yet given
  // out shows "Час видачі" with nothing after it.
  auto t = [&](const char* f) {
    return fdsSearchResult->FieldValue(QString::fromLatin1(f))
        .toDateTime()
        .toString(QStringLiteral("dd.MM.yyyy hh:mm"));
  };
  auto i = [&](const char* f) {
    return fdsSearchResult->FieldValue(QString::fromLatin1(f)).toInt();
  };
  lblSelectedTovar->setText(s("REPAIR_NUMBER") + QStringLiteral(".  ") + s("TOVAR_NAME"));
  lblAddInfo->setText(
      QStringLiteral("Заявлений дефект: ") + s("REPAIR_DEFECT") +
      QStringLiteral(". Комплектація: ") + s("COMPLECTATION") + QStringLiteral("\r\nЧас прийому ") +
      t("INC_REPAIR_TIME") + QStringLiteral(". Час видачі ") + t("OUT_REPAIR_TIME") +
      QStringLiteral("\r\nКлієнт ") + s("CLIENT_NAME") + QStringLiteral(", ") + s("CLIENT_PHONE") +
      QStringLiteral("\r\n") + StateText(i("FINISHED"), i("SUCCESS"), i("COMMITED")));
  // The early return has already ruled out an empty result, so ResultID yields the current row's
  // ID here and not its fallback 0.
  fdsContents->SetParam(QStringLiteral("MAS_ID"), ResultID());
  fdsContents->Open();
}

// ---- the day report ------------------------------------------------------------------------

const TListWindowDecl& TdlgReport::Declaration() {
  static const TListWindowDecl d = MakeReportDecl();
  return d;
}

TdlgReport::TdlgReport(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  const TListWindowDecl& decl = Declaration();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsReport = MakeDataSet(decl.DataSets[0]);
  auto* root = new QVBoxLayout(ClientArea());
  edbReport = SrGrid(ClientArea(), decl.Grids[0], fdsReport, this);
  // The Sum declared for REPAIR_SLL_SUMM is displayed in the footer, so the footer has to be
  // switched on for this grid.
  edbReport->SetFooterVisible(true);
  root->addWidget(edbReport, 1);
  lblResults = new QLabel(QStringLiteral("Зведені результати"), ClientArea());
  lblResults->setObjectName(QStringLiteral("lblResults"));
  root->addWidget(lblResults);
  FitToScreen();
}

// The arguments fill %1 to %5 in order. The sum comes as ready text and is inserted last, so
// nothing in it can be taken for a place marker by a later arg call.
QString TdlgReport::ResultsText(int paid, int free, int refused, int givenOut,
                                const QString& summ) {
  return QStringLiteral(
             "Всього за день оплачено телефонів:   \t%1\r\n"
             "Безкоштовно видано телефонів за день:\t%2\r\n"
             "Всього за день відхилено телефонів:  \t%3\r\n"
             "Всього за день видано телефонів:     \t%4\r\n"
             "Сума за день:\t\t\t\t\t%5 грн.")
      .arg(paid)
      .arg(free)
      .arg(refused)
      .arg(givenOut)
      .arg(summ);
}

// Loads the data at show time, not in the constructor, so a dialog shown again closes the old list
// and reads the figures afresh. The desk and storage come from the current session.
void TdlgReport::FormShow() {
  TfrmParentDlg::FormShow();
  TfrmParentMain* main = Context().Main;
  const TFbParamList params{{QStringLiteral("CACHEDESK"), main->Session().CachedeskID()},
                            {QStringLiteral("STORAGE"), main->Session().StorageID()},
                            {QStringLiteral("REPORT_DATE"), QVariant()}};
  if (fdsReport->Active()) fdsReport->Close();
  for (const auto& [name, value] : params) fdsReport->SetParam(name, value);
  fdsReport->Open();
  LoadGridLayout(edbReport);
  // The summary counts the same repairs as the list: this desk's, nothing paid counted as 0.
  TFbQuery q(main->fdbMain(), Context().Read);
  q.SetSQL(Declaration().DataSets[1].SelectSQL);
  q.SetParams(params);
  q.ExecQuery();
  // The positions follow the select list of qryCounts and the parameter order of ResultsText, so
  // the three have to change together. A null count becomes 0 through toInt.
  lblResults->setText(ResultsText(q.Field(0).Value().toInt(), q.Field(1).Value().toInt(),
                                  q.Field(2).Value().toInt(), q.Field(3).Value().toInt(),
                                  UserNumberText(q.Field(4).AsDecimal(), 2)));
  q.Close();
}
