/*
 * Shows the visits of the day that are still running, with the photo and further details of the
 * selected client, and turns a visit into a receipt. The declaration holds the SQL and the grids;
 * the constructor has the base class create them, then adds the calculated columns and event
 * handlers and arranges the widgets. The visits dataset is the master: the photo and the details
 * take their parameters from its current row. The buttons and the photo's double click pass the
 * work to commands that get the main window, and on success the affected dataset is read again,
 * because those commands do not go through the window's datasets.
 */
#include "f_timeacc.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "d_addtimebonus.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kTimeAccDocumentType = 88;

// The visit's seconds are the database's (its clock started the visit): used while it runs,
// the stored ones once it stopped.
const QString kVisitFields = QStringLiteral(
    "ID, CLIENT_ID, CLIENT_ALIAS, CLIENT_CODE, TIME_START, TIME_SPENT, PRICE_ID, STATUS, NOTE, "
    "SHIFT_DATE, "
    "iif(STATUS = 1, datediff(second from TIME_START to current_timestamp), TIME_SPENT) as "
    "SPENT_SECONDS, "
    "TOTAL_TIME_REST as REST_SECONDS from VW_TIME_SPENDING");

// Looks the column up by name at each call. A value that does not convert to a number counts as 0
// seconds.
qint64 SecondsOf(const TFbDataSet& ds, int row, const char* field) {
  return ds.Value(row, ds.FieldIndex(QLatin1String(field))).toLongLong();
}

}  // namespace

// Formats seconds as hours and minutes within one day, dropping whole days and leftover seconds
// and keeping the sign. 3725 gives "01:02", -3725 gives "-01:02", and 90000 gives "01:00", as
// 90000 % 86400 is 3600.
QString TimeOfDayText(qint64 seconds) {
  const qint64 s = (seconds < 0 ? -seconds : seconds) % 86400;
  return (seconds < 0 ? QStringLiteral("-") : QString()) +
         QStringLiteral("%1:%2")
             .arg(s / 3600, 2, 10, QLatin1Char('0'))
             .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
}

// Built at the first call and kept for the life of the program, so the returned reference stays
// valid and every window of this type shares it.
const TListWindowDecl& TfrmTimeAcc::Decl() {
  // kVisitFields already ends with its "from" clause, so the statements append only a condition.
  // The list takes today's visits with STATUS 1, while the single-row refresh goes by ID alone and
  // can still read a visit that has just stopped. Parameters starting with MAS_ take the named
  // field of the master's current row. Of the visit columns, only NOTE can be edited in the grid.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTimeAcc"),
      .DocumentType = kTimeAccDocumentType,
      .Title = QStringLiteral("Облік часу"),
      .DataSets =
          {{.Name = QStringLiteral("fdsActiveClients"),
            .SelectSQL = "select " + kVisitFields +
                         " where SHIFT_DATE = current_date and STATUS = 1 order by TIME_START",
            .InsertSQL = QStringLiteral("insert into VW_TIME_SPENDING (ID, CLIENT_ID, TIME_START, "
                                        "TIME_SPENT, PRICE_ID, STATUS, NOTE, SHIFT_DATE) "
                                        "values (:ID, :CLIENT_ID, :TIME_START, :TIME_SPENT, "
                                        ":PRICE_ID, :STATUS, :NOTE, :SHIFT_DATE)"),
            .UpdateSQL = QStringLiteral("update VW_TIME_SPENDING set CLIENT_ID = :CLIENT_ID, "
                                        "TIME_START = :TIME_START, TIME_SPENT = :TIME_SPENT, "
                                        "PRICE_ID = :PRICE_ID, STATUS = :STATUS, NOTE = :NOTE, "
                                        "SHIFT_DATE = :SHIFT_DATE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_TIME_SPENDING where ID = :OLD_ID"),
            .RefreshSQL = "select " + kVisitFields + " where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_TIME_SPENDING_ID")},
           {.Name = QStringLiteral("fdsClientInfo"),
            .SelectSQL =
                QStringLiteral("select ID, PHOTO from R_CONTRAGENTS where ID = :MAS_CLIENT_ID"),
            .UpdateSQL =
                QStringLiteral("update R_CONTRAGENTS set PHOTO = :PHOTO where ID = :OLD_ID"),
            .RefreshSQL = QStringLiteral("select ID, PHOTO from R_CONTRAGENTS where ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Master = QStringLiteral("fdsActiveClients")},
           {.Name = QStringLiteral("fdsAddInfo"),
            .SelectSQL = QStringLiteral(
                "select OUT_DESC, OUT_VALUE from GETINFO_BY_TIME(:MAS_CLIENT_ID, :MAS_PRICE_ID)"),
            .Master = QStringLiteral("fdsActiveClients")}},
      .Grids = {
          {.Name = QStringLiteral("edbActiveClients"),
           .DataSet = QStringLiteral("fdsActiveClients"),
           .Columns =
               {{.Field = "ID", .Caption = "ІД", .Width = 50, .ReadOnly = true},
                {.Field = "CLIENT_ID",
                 .Caption = "ІД клієнта",
                 .Width = 70,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "CLIENT_ALIAS", .Caption = "Клієнт", .Width = 180, .ReadOnly = true},
                {.Field = "CLIENT_CODE", .Caption = "Код клієнта", .Width = 90, .ReadOnly = true},
                {.Field = "TIME_START",
                 .Caption = "Початок",
                 .Width = 70,
                 .Format = "hh:mm:ss",
                 .ReadOnly = true},
                {.Field = "TIME_SPENT",
                 .Caption = "Пройшло секунд",
                 .Width = 70,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "PRICE_ID",
                 .Caption = "ІД тарифу",
                 .Width = 60,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "STATUS",
                 .Caption = "Статус",
                 .Width = 50,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 200},
                {.Field = "SHIFT_DATE",
                 .Caption = "Дата",
                 .Width = 80,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "TIME_CALC", .Caption = "Пройшло часу", .Width = 80, .ReadOnly = true},
                {.Field = "TOTAL_TIME_REST",
                 .Caption = "Всього залишилось часу",
                 .Width = 90,
                 .ReadOnly = true},
                {.Field = "TOTAL_HOURS_REST",
                 .Caption = "Всього залишилось годин",
                 .Width = 90,
                 .ReadOnly = true}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbAddInfo"),
           .DataSet = QStringLiteral("fdsAddInfo"),
           .Columns = {{.Field = "OUT_DESC", .Caption = "Параметр", .Width = 170},
                       {.Field = "OUT_VALUE", .Caption = "Значення", .Width = 110}}}}};
  return decl;
}

TfrmTimeAcc::TfrmTimeAcc(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Must come first: the lookups below find the datasets and grids that this call creates from the
  // declaration.
  Declare(Decl());
  fdsActiveClients = DeclaredDataSet(QStringLiteral("fdsActiveClients"));
  fdsClientInfo = DeclaredDataSet(QStringLiteral("fdsClientInfo"));
  fdsAddInfo = DeclaredDataSet(QStringLiteral("fdsAddInfo"));
  edbActiveClients = DeclaredGrid(QStringLiteral("edbActiveClients"));
  edbAddInfo = DeclaredGrid(QStringLiteral("edbAddInfo"));
  // SPENT_SECONDS is worked out by the database when the row is read, so the time shown stands
  // still between refreshes. A visit that was 3725 seconds old at that moment shows "01:02".
  fdsActiveClients->AddCalculatedField(
      QStringLiteral("TIME_CALC"), [](const TFbDataSet& ds, int row) {
        return QVariant(TimeOfDayText(SecondsOf(ds, row, "SPENT_SECONDS")));
      });
  // The SQL renames the view's TOTAL_TIME_REST to REST_SECONDS, which leaves the original name
  // free for this formatted column.
  fdsActiveClients->AddCalculatedField(
      QStringLiteral("TOTAL_TIME_REST"), [](const TFbDataSet& ds, int row) {
        return QVariant(TimeOfDayText(SecondsOf(ds, row, "REST_SECONDS")));
      });
  // The same seconds as in the column above, but written by TimeHoursText and so not cut to a
  // single day.
  fdsActiveClients->AddCalculatedField(
      QStringLiteral("TOTAL_HOURS_REST"), [](const TFbDataSet& ds, int row) {
        return QVariant(TimeHoursText(SecondsOf(ds, row, "REST_SECONDS")));
      });
  // A visit needs a client and a tariff, which the list cannot choose: it starts elsewhere.
  fdsActiveClients->BeforeInsert.Add([](TFbDataSet&) { throw EAbort(); });
  // The question names the client of the row to be deleted, which is read by its row number and
  // not from the current record. The answer decides whether the deletion goes on.
  edbActiveClients->OnConfirmDelete = [this](int row) {
    const QVariant alias =
        fdsActiveClients->Value(row, fdsActiveClients->FieldIndex(QStringLiteral("CLIENT_ALIAS")));
    return AskYesNo(QStringLiteral("Видалити відвідування клієнта %1?").arg(alias.toString()), this,
                    true);
  };
  // These handlers use imgPhoto, which exists only after BuildLayout. That holds because the
  // datasets are opened later, in InitializeForm.
  fdsClientInfo->AfterOpen.Add([this](TFbDataSet&) { ShowPhoto(); });
  fdsClientInfo->AfterRefresh.Add([this](TFbDataSet&) { ShowPhoto(); });
  // Clears the label together with the data, so that one client's photo does not stay on screen
  // for the next.
  fdsClientInfo->BeforeClose.Add([this](TFbDataSet&) { imgPhoto->clear(); });
  BuildLayout();
}

// Puts the visits and the buttons on the left, the photo and the details on the right, and
// replaces the arrangement made by the declaration.
void TfrmTimeAcc::BuildLayout() {
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splTimeAcc"));
  auto* left = new QWidget(split);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  // Both grids must move to their new panels before the declared splitter is deleted at the end,
  // since a widget deletes its children with it.
  edbActiveClients->setParent(left);
  leftLayout->addWidget(edbActiveClients, 1);
  auto* pnlButtons = new QWidget(left);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(0, 0, 5, 0);
  // The member pointer is captured by value in the click handler, because the handler runs long
  // after this helper and its arguments are gone.
  const auto button = [&](const char* name, const QString& caption, void (TfrmTimeAcc::*click)()) {
    auto* b = new QPushButton(caption, pnlButtons);
    b->setObjectName(QLatin1String(name));
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    return b;
  };
  btnCalcClient = button("btnCalcClient", QStringLiteral("Розрахувати клієнта"),
                         &TfrmTimeAcc::btnCalcClientClick);
  btnAddBonus =
      button("btnAddBonus", QStringLiteral("Нарахувати бонуси"), &TfrmTimeAcc::btnAddBonusClick);
  btnOK = new QPushButton(QStringLiteral("Закрити вікно і перейти до чеків"), pnlButtons);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // Inside a parent widget it is the parent that is closed, so no empty frame is left behind; a
    // window without a parent closes itself.
    if (QWidget* sub = parentWidget())
      sub->close();
    else
      close();
  });
  buttons->addWidget(btnCalcClient);
  buttons->addWidget(btnAddBonus);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  leftLayout->addWidget(pnlButtons);

  pnlRight = new QWidget(split);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  // The width here and the label's height of 300 match the 313 by 300 box that ShowPhoto scales
  // to; change them together.
  pnlRight->setFixedWidth(313);
  auto* rightLayout = new QVBoxLayout(pnlRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  imgPhoto = new QLabel(pnlRight);
  imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
  imgPhoto->setFixedHeight(300);
  imgPhoto->setAlignment(Qt::AlignCenter);
  imgPhoto->setToolTip(QStringLiteral("Подвійний клік: завантажити фото клієнта"));
  // QLabel has no double-click signal, so the click is caught in eventFilter.
  imgPhoto->installEventFilter(this);
  rightLayout->addWidget(imgPhoto);
  edbAddInfo->setParent(pnlRight);
  rightLayout->addWidget(edbAddInfo, 1);
  split->addWidget(left);
  split->addWidget(pnlRight);
  // Only the left side grows with the window; the right panel keeps its fixed width.
  split->setStretchFactor(0, 1);
  // The declaration stacked the two grids; they now live in the window's own panels.
  delete ContentArea()->findChild<QSplitter*>(QStringLiteral("splContents"),
                                              Qt::FindDirectChildrenOnly);
  // Until now the splitter was only a child of the content area; the layout, which must already
  // exist, gives it its place and size.
  ContentArea()->layout()->addWidget(split);
}

void TfrmTimeAcc::InitializeForm() {
  // The base opens the declared visits and their details.
  TfrmParentChild::InitializeForm();
}

// The double click on the photo is used up here; every other event goes to the base class, which
// may be watching objects of its own.
bool TfrmTimeAcc::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgPhoto && event->type() == QEvent::MouseButtonDblClick) {
    imgPhotoDblClick();
    return true;
  }
  return TfrmParentChild::eventFilter(watched, event);
}

// Returns 0 when the list is closed or empty, which imgPhotoDblClick takes as nothing to do.
int TfrmTimeAcc::ClientID() const {
  return fdsActiveClients->Active() && !fdsActiveClients->IsEmpty()
             ? fdsActiveClients->FieldValue(QStringLiteral("CLIENT_ID")).toInt()
             : 0;
}

// Follows the same rule as ClientID: 0 means there is no visit to act on.
int TfrmTimeAcc::VisitID() const {
  return fdsActiveClients->Active() && !fdsActiveClients->IsEmpty()
             ? fdsActiveClients->FieldValue(QStringLiteral("ID")).toInt()
             : 0;
}

// Shows the photo of the client's current record. Without a record, or with data that cannot be
// decoded, the label is cleared, so an earlier client's picture never remains.
void TfrmTimeAcc::ShowPhoto() {
  const QByteArray photo = fdsClientInfo->Active() && !fdsClientInfo->IsEmpty()
                               ? fdsClientInfo->FieldValue(QStringLiteral("PHOTO")).toByteArray()
                               : QByteArray();
  // A JPEG begins with a two-byte marker, so anything shorter cannot be a picture and is not
  // decoded.
  if (photo.size() < 2) {
    imgPhoto->clear();
    return;
  }
  const QImage image = QImage::fromData(photo, "JPEG");
  if (image.isNull()) {
    imgPhoto->clear();
    return;
  }
  // The picture is fitted into the box with its proportions kept: 1200 by 1600 becomes 225 by 300.
  // Small pictures are enlarged in the same way.
  imgPhoto->setPixmap(QPixmap::fromImage(
      image.scaled(QSize(313, 300), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TfrmTimeAcc::imgPhotoDblClick() {
  // Read before the dialog opens, so the photo is stored for the client who was selected at the
  // double click.
  const int client = ClientID();
  if (client <= 0) return;
  const QString file =
      ChooseOpenFile(QStringLiteral("Фото клієнта"), QString(),
                     QStringLiteral("Зображення (*.jpg *.jpeg *.png *.bmp)"), this);
  // An empty name means the dialog was cancelled, and then the store is not tried. If storing
  // fails, the photo on screen stays as it was.
  if (file.isEmpty() || !StoreClientPhoto(RequireHost().MainForm(), client, file)) return;
  // The photo was stored outside this dataset, which holds the old one until it is read again.
  fdsClientInfo->FullRefresh();
  ShowPhoto();
}

// Makes a receipt from the selected visit, opens it in the main window and closes this one.
// Without a visit or a resulting receipt it stops early and the window stays open.
void TfrmTimeAcc::btnCalcClientClick() {
  const int visit = VisitID();
  if (visit <= 0) return;
  TfrmParentMain* main = RequireHost().MainForm();
  const int check = TimeToCheckCommand(main, visit);
  if (check <= 0) return;
  // The list selects only running visits, so one that the command has ended drops out here.
  fdsActiveClients->FullRefresh();
  main->ShowDocument(check, 3, QDate(), QDate(), main->Session().StorageID());
  // Closing comes last, when the receipt is already open and nothing more of this window is
  // needed.
  if (QWidget* sub = parentWidget())
    sub->close();
  else
    close();
}

// Works without a selected visit, as the command gets only the main window. The whole list is read
// again on success, because the remaining time of any visit in it may have changed.
void TfrmTimeAcc::btnAddBonusClick() {
  if (AddTimeBonusCommand(RequireHost().MainForm())) fdsActiveClients->FullRefresh();
}
