/*
 * Builds and drives the settings window: two calendars for the work period, a list of the
 * S_SETTINGS rows and a converter between plain and stored credentials. Decl() describes the list,
 * the constructor obtains its data set and grid and adds the other controls, and InitializeForm()
 * then fits the window to the user's rights and loads the current period. The list and the period
 * share one table by two routes: the grid writes through its data set by ID, the period button
 * through a query by name, after which an open list has to be read again.
 */
#include "f_options.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "ui/u_commands.h"

namespace {
// Compared for equality, so a higher rights value doesn't count as a developer.
constexpr int kDeveloperRights = 4;
}

// Built once, on the first call, and shared by later windows. The names are the links: the grid's
// DataSet must repeat the data set's Name, and the constructor looks both up by the same strings.
// Rows with a null name or value stay out of the list; ordering by ID after the name keeps several
// values of one name in a steady order.
const TListWindowDecl& TfrmOptions::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmOptions"),
      .DocumentType = kDocumentType,
      .Title = QStringLiteral("Загальносистемні налаштування"),
      .DataSets =
          {{.Name = QStringLiteral("fdsDBSettings"),
            .SelectSQL = QStringLiteral(
                "select ID, KEY_NAME, KEY_VALUE, KEY_COMMENT from S_SETTINGS "
                "where KEY_NAME is not null and KEY_VALUE is not null order by KEY_NAME, ID"),
            .InsertSQL =
                QStringLiteral("insert into S_SETTINGS (ID, KEY_NAME, KEY_VALUE, KEY_COMMENT) "
                               "values (:ID, :KEY_NAME, :KEY_VALUE, :KEY_COMMENT)"),
            // By the id: one name holds several values (the reasons of cash withdrawals).
            .UpdateSQL = QStringLiteral(
                "update S_SETTINGS set KEY_NAME = :KEY_NAME, KEY_VALUE = :KEY_VALUE, "
                "KEY_COMMENT = :KEY_COMMENT where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from S_SETTINGS where ID = :OLD_ID"),
            .RefreshSQL = QStringLiteral(
                "select ID, KEY_NAME, KEY_VALUE, KEY_COMMENT from S_SETTINGS where ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_SETTINGS_ID")}},
      .Grids = {{.Name = QStringLiteral("egrDBSettings"),
                 .DataSet = QStringLiteral("fdsDBSettings"),
                 .Columns = {{.Field = "KEY_NAME", .Caption = "Назва", .Width = 180},
                             {.Field = "KEY_VALUE", .Caption = "Значення", .Width = 220},
                             {.Field = "KEY_COMMENT", .Caption = "Коментар", .Width = 300}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmOptions::TfrmOptions(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Has to come before the two lookups, which find by name what was declared here.
  Declare(Decl());
  fdsDBSettings = DeclaredDataSet(QStringLiteral("fdsDBSettings"));
  egrDBSettings = DeclaredGrid(QStringLiteral("egrDBSettings"));

  auto* top = new QWidget(ContentArea());
  auto* row = new QHBoxLayout(top);
  auto* start = new QVBoxLayout;
  start->addWidget(new QLabel(QStringLiteral("Початок робочого періоду"), top));
  mncStart = new QCalendarWidget(top);
  mncStart->setObjectName(QStringLiteral("mncStart"));
  start->addWidget(mncStart);
  row->addLayout(start);
  auto* stop = new QVBoxLayout;
  stop->addWidget(new QLabel(QStringLiteral("Кінець робочого періоду"), top));
  mncStop = new QCalendarWidget(top);
  mncStop->setObjectName(QStringLiteral("mncStop"));
  stop->addWidget(mncStop);
  row->addLayout(stop);
  auto* apply = new QVBoxLayout;
  btnPeriodOK = new QPushButton(QStringLiteral("Застосувати"), top);
  btnPeriodOK->setObjectName(QStringLiteral("btnPeriodOK"));
  lblResult = new QLabel(top);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  apply->addWidget(btnPeriodOK);
  apply->addWidget(lblResult);
  apply->addStretch();
  row->addLayout(apply);

  // The tool has a panel of its own so that InitializeForm() can hide it with one call.
  pnlCrypter = new QWidget(top);
  pnlCrypter->setObjectName(QStringLiteral("pnlCrypter"));
  auto* crypter = new QVBoxLayout(pnlCrypter);
  crypter->addWidget(new QLabel(QStringLiteral("Кодування"), pnlCrypter));
  edtDecrypted = new QLineEdit(pnlCrypter);
  edtDecrypted->setObjectName(QStringLiteral("edtDecrypted"));
  edtEncrypted = new QLineEdit(pnlCrypter);
  edtEncrypted->setObjectName(QStringLiteral("edtEncrypted"));
  crypter->addWidget(edtDecrypted);
  crypter->addWidget(edtEncrypted);
  static const TCommand<TfrmOptions> kCrypterCommands[] = {
      {.Name = "btnCrypter",
       .Hint = "Зашифрувати",
       .Click = &TfrmOptions::btnCrypterClick,
       .Button = &TfrmOptions::btnCrypter},
  };
  // No picture stands for it: its hint is its text.
  AddCommandButtons<TfrmOptions>(this, pnlCrypter, crypter, kCrypterCommands);
  row->addWidget(pnlCrypter);
  // Index 0 puts the strip ahead of what the content layout already holds. That layout must be a
  // QVBoxLayout: the cast gives null for another kind, and a plain QLayout has no insertWidget().
  qobject_cast<QVBoxLayout*>(ContentArea()->layout())->insertWidget(0, top);

  connect(btnPeriodOK, &QPushButton::clicked, this, &TfrmOptions::btnPeriodOKClick);
}

void TfrmOptions::InitializeForm() {
  FDocumentType = kDocumentType;
  TfrmParentChild::InitializeForm();
  // Without a main window there is no session to ask, and the user is treated as no developer: the
  // credential panel is hidden and the list is read-only. The period controls don't depend on the
  // rights.
  const bool developer =
      Context().Main && Context().Main->Session().UserRights() == kDeveloperRights;
  pnlCrypter->setVisible(developer);
  egrDBSettings->SetReadOnly(!developer);
  mncStart->setSelectedDate(StartDate());
  mncStop->setSelectedDate(StopDate());
}

// Stores the two dates as S_SETTINGS rows. A first save inserts a row and later ones update it, as
// the statement matches on KEY_NAME. A throw from either ExecQuery() skips Commit(), and the
// handler leaves the calendars as the user set them.
void TfrmOptions::btnPeriodOKClick() {
  const QDate start = mncStart->selectedDate();
  const QDate stop = mncStop->selectedDate();
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(QStringLiteral(
        "update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values (:KEY_NAME, :KEY_VALUE) "
        "matching (KEY_NAME)"));
    // The stored form is fixed, year first and with leading zeros (03 for March), whatever the
    // user's locale; the result label further down uses the locale's short form instead.
    q.SetParams({{"KEY_NAME", QStringLiteral("STARTWORKDATE")},
                 {"KEY_VALUE", start.toString(QStringLiteral("yyyy-MM-dd"))}});
    q.ExecQuery();
    // The same statement runs a second time, with just its parameters changed.
    q.SetParams({{"KEY_NAME", QStringLiteral("STOPWORKDATE")},
                 {"KEY_VALUE", stop.toString(QStringLiteral("yyyy-MM-dd"))}});
    q.ExecQuery();
    q.Close();
    scope.Commit();
  } catch (const std::exception& e) {
    // The log gets the exception's text, the user a short general message.
    LogLine(llError, QStringLiteral("Work period not stored: %1").arg(QString::fromUtf8(e.what())));
    lblResult->setText(QStringLiteral("Помилка при встановленні робочого періоду."));
    return;
  }
  const QLocale locale;
  lblResult->setText(QStringLiteral("Робочий період задано з %1 по %2")
                         .arg(locale.toString(start, QLocale::ShortFormat),
                              locale.toString(stop, QLocale::ShortFormat)));
  // The query wrote past the data set, so an open list would go on showing the old dates.
  if (fdsDBSettings->Active()) fdsDBSettings->FullRefresh();
}

// The filled field decides the direction. A non-empty plain text wins and overwrites the encrypted
// field; the reverse conversion runs when the plain field is empty, so it must be cleared before
// another stored value is decoded. With both empty nothing happens.
void TfrmOptions::btnCrypterClick() {
  if (edtDecrypted->text().isEmpty() && !edtEncrypted->text().isEmpty())
    edtDecrypted->setText(UnscrambleCredential(edtEncrypted->text()));
  else if (!edtDecrypted->text().isEmpty())
    edtEncrypted->setText(ScrambleCredential(edtDecrypted->text()));
}
