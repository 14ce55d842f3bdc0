// The vet-service form's client card, its name search and the client's earlier receipts.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/u_utils.h"
#include "f_vetservice.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "widgets/u_messages.h"

namespace {

// The date edit shows its hint for the minimum date, which stands for "no date".
const QDate kNoDate(1900, 1, 1);

}  // namespace

// Creates the controls of the card and the panel of search matches, all inside pnlBottom, so
// pnlBottom and fdsPredictions must exist before the call. The line edits, the notes, the date and
// the match grid's view send their events through this window's eventFilter.
void TfrmVetService::BuildCard() {
  auto line = [this](const char* name, const char* hint) {
    auto* e = new QLineEdit(pnlBottom);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(QString::fromUtf8(hint));
    e->installEventFilter(this);
    return e;
  };
  edtClientName = line("edtClientName", "Прізвище, імя");
  SetCapitalize(edtClientName);
  edtClientAddress = line("edtClientAddress", "Адреса");
  edtPhone = line("edtPhone", "Телефон");
  edtSearch = line("edtSearch", "Пошук");
  memNotes = new QPlainTextEdit(pnlBottom);
  memNotes->setObjectName(QStringLiteral("memNotes"));
  memNotes->setPlaceholderText(QStringLiteral("Нотатки"));
  memNotes->installEventFilter(this);
  edeMemDate = new QDateEdit(pnlBottom);
  edeMemDate->setObjectName(QStringLiteral("edeMemDate"));
  edeMemDate->setCalendarPopup(true);
  edeMemDate->setMinimumDate(kNoDate);
  edeMemDate->setSpecialValueText(QStringLiteral("Дата первинного огляду"));
  edeMemDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  edeMemDate->setDate(kNoDate);
  edeMemDate->installEventFilter(this);
  // A date chosen in the picker is stored with the card.
  connect(edeMemDate->calendarWidget(), &QCalendarWidget::clicked, this,
          [this] { CardFieldLeft(edeMemDate); });
  // This signal comes when the date edit loses focus or Enter is pressed. The flag keeps a date
  // that ShowCard is just filling in from being stored as if the user had typed it.
  connect(edeMemDate, &QDateEdit::editingFinished, this, [this] {
    if (!FShowingCard) CardFieldLeft(edeMemDate);
  });
  cmbClientCategory = new QComboBox(pnlBottom);
  cmbClientCategory->setObjectName(QStringLiteral("cmbClientCategory"));
  cmbClientCategory->setPlaceholderText(QStringLiteral("Категорія клієнта"));
  cmbClientCategory->setFixedWidth(200);
  // The category is offered, not stored: choosing one stores the card as it is.
  connect(cmbClientCategory, &QComboBox::activated, this, [this] { PostCard(); });
  btnOK = new QPushButton(QStringLiteral("Закрити вікно і перейти до чеків"), pnlBottom);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  connect(btnOK, &QPushButton::clicked, this, [this] { close(); });

  pnlPredictions = new TResizingPanel(pnlBottom);
  pnlPredictions->setGeometry(1, 1, 200, 400);
  auto* model = new TFbDataSetModel(fdsPredictions, this);
  edbPredictions = new TDBGrid(pnlPredictions);
  edbPredictions->setObjectName(QStringLiteral("edbPredictions"));
  edbPredictions->SetModel(model);
  // The index ties this grid to the fourth entry of the grids in Declaration(), so reordering that
  // list gives the matches another grid's columns.
  edbPredictions->SetColumns(Declaration().Grids[3].Columns);
  edbPredictions->SetReadOnly(true);
  SetFormFlag(edbPredictions, TFormFlag::KeepsDeclaredLayout);
  // Index 0 puts the grid above whatever the panel's layout already holds, and the stretch of 1
  // gives it the spare height. The cast is unchecked: the panel's layout has to stay a
  // QVBoxLayout.
  static_cast<QVBoxLayout*>(pnlPredictions->layout())->insertWidget(0, edbPredictions, 1);
  edbPredictions->View()->installEventFilter(this);
  connect(edbPredictions, &TDBGrid::DoubleClicked, this, [this](int) {
    if (pnlPredictions->Caller == edtSearch) TakePrediction();
  });
  pnlPredictions->hide();
  LayoutCard();
}

// Places the controls by hand from the current size of pnlBottom. With a width of 800 and a
// category box of 200, right is 595: the name runs from 5 to 590 and the category from 595 to 795.
// The std::max floors keep widths and heights positive when the panel is very small.
void TfrmVetService::LayoutCard() {
  const int w = pnlBottom->width(), h = pnlBottom->height();
  const int right = w - cmbClientCategory->width() - 5;
  cmbClientCategory->move(right, 5);
  edtPhone->setGeometry(right, 35, cmbClientCategory->width(), 25);
  edtClientName->setGeometry(5, 5, std::max(50, right - 10), 25);
  edtClientAddress->setGeometry(5, 35, edtClientName->width(), 25);
  edeMemDate->setGeometry(5, 65, 170, 25);
  // Its whole caption, right-aligned with the fields above it; the search box gives way.
  const int okWidth = std::max(cmbClientCategory->width(), btnOK->sizeHint().width());
  // The box starts 5 pixels after the date, which ends at 175, and stops 10 pixels before the
  // button. At width 800 and okWidth 200 it is 405 wide, from 180 to 585, and the button starts at
  // 595.
  edtSearch->setGeometry(180, 65, std::max(50, w - okWidth - 10 - 185), 25);
  btnOK->setGeometry(w - okWidth - 5, 65, okWidth, 25);
  memNotes->setGeometry(5, 95, std::max(50, w - 10), std::max(30, h - 100));
}

// Loads one counterparty into the card. An edit still in progress is dropped, not stored, so a
// caller that wants it kept calls PostCard first. An id without a row leaves the card empty.
void TfrmVetService::OpenCard(int id) {
  if (fdsCagent->Active()) {
    if (fdsCagent->State() != TFbDataSetState::Browse) fdsCagent->Cancel();
    fdsCagent->Close();
  }
  fdsCagent->SetParam(QStringLiteral("CAGENT"), id);
  fdsCagent->Open();
  ShowCard();
}

void TfrmVetService::ShowCard() {
  // While this is set, CardFieldEntered, CardFieldLeft and the date's handler return at once, so
  // filling the controls never starts or stores an edit.
  FShowingCard = true;
  // A system counterparty shows an empty card: what is typed there is a new client, never
  // the system's name under another client.
  const bool row = fdsCagent->Active() && fdsCagent->RecNo() >= 0 &&
                   fdsCagent->FieldValue(QStringLiteral("ID")).toInt() > 3;
  auto text = [&](const char* field) {
    return row ? fdsCagent->FieldValue(QString::fromLatin1(field)).toString() : QString();
  };
  edtClientName->setText(text("NAME"));
  edtClientAddress->setText(text("ADRESS"));
  edtPhone->setText(text("PHONE"));
  memNotes->setPlainText(text("NOTE"));
  const QDate date = row ? fdsCagent->FieldValue(QStringLiteral("MEM_DATE")).toDate() : QDate();
  edeMemDate->setDate(date.isValid() ? date : kNoDate);
  // PostCard falls back on this name when the user blanks the name of a stored client.
  FCardName = text("NAME");
  FShowingCard = false;
}

// Makes a counterparty the current one: loads its card, puts it on the open receipt and lists its
// earlier receipts. Ids up to 3 only get their empty card; the receipt stays as it is and the
// history pane is folded away.
void TfrmVetService::SetClientID(int value) {
  FClientID = value;
  OpenCard(value);
  if (value <= 3) {
    ShowHistory(false);
    OpenHistory(-1);
    return;
  }
  // A receipt that already carries this client is not written again, and a closed or deleted one
  // is left alone.
  if (CheckOpen() && fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt() != value) {
    SettleLines();
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), value);
    fdsHeaders->Post();
    fdsHeaders->Refresh();
    DrawCheckSumm();
  }
  SaveFormSettings();
  OpenHistory(value);
  ShowHistory(true);
  ReloadFormSettings();
}

// Reopens the history with one of two conditions: the client's receipts, or today's receipts for
// ids up to 3. The CLIENT parameter belongs to the first condition's text, so the macro is set
// before it and the other branch sets no parameter.
void TfrmVetService::OpenHistory(int clientId) {
  if (fdsHistory->Active()) fdsHistory->Close();
  if (clientId > 3) {
    fdsHistory->SetMacro(QStringLiteral("HISTORY"), QStringLiteral("C.EXT_CONTRAGENT = :CLIENT"));
    fdsHistory->SetParam(QStringLiteral("CLIENT"), clientId);
  } else {
    fdsHistory->SetMacro(QStringLiteral("HISTORY"), QStringLiteral("C.DOC_DATE = current_date"));
  }
  fdsHistory->Open();
  // The source is the same dataset as before but its rows are new, so the lines are re-read by
  // force; otherwise they could still belong to a receipt of the previous list.
  if (FLinesSource == fdsHistory) TieLines(fdsHistory, true);
}

// Splits the height between the receipts and the history; an odd pixel goes to the receipts, so
// 401 gives 201 and 200. The minimum of 2 leaves the history at least 1, which HistoryShown needs
// to see it as shown.
void TfrmVetService::ShowHistory(bool shown) {
  const int total = std::max(2, splReceipts->height());
  splReceipts->setSizes(shown ? QList<int>{total - total / 2, total / 2} : QList<int>{total, 0});
}

// The splitter's sizes are the only state, so a pane the user drags open or shut counts as well.
bool TfrmVetService::HistoryShown() const {
  const QList<int> sizes = splReceipts->sizes();
  return sizes.size() == 2 && sizes[1] > 0;
}

bool TfrmVetService::CardEditing() const {
  return fdsCagent->Active() && fdsCagent->State() != TFbDataSetState::Browse;
}

// Opens the card for editing or starts a new client. When an edit is already under way it does
// nothing, so moving between fields stays within one edit.
void TfrmVetService::CardFieldEntered() {
  if (FShowingCard) return;
  // With no card loaded, id -1 opens the dataset so that the Append below has something to work
  // on.
  if (!fdsCagent->Active()) OpenCard(-1);
  if (fdsCagent->State() != TFbDataSetState::Browse) return;
  // System counterparties (up to id 3) are never edited here: the card starts a new client.
  const bool existing =
      fdsCagent->RecNo() >= 0 && fdsCagent->FieldValue(QStringLiteral("ID")).toInt() > 3;
  if (existing) {
    fdsCagent->Edit();
    FCardName = fdsCagent->FieldValue(QStringLiteral("NAME")).toString();
  } else {
    fdsCagent->Append();
  }
}

// Stores the whole card, whichever field was left. A change can arrive while the card is in
// Browse, for example a second date picked after PostCard has stored the first, so the edit is
// opened here before storing.
void TfrmVetService::CardFieldLeft(QWidget* field) {
  if (FShowingCard) return;
  if (!fdsCagent->Active() || fdsCagent->State() == TFbDataSetState::Browse) CardFieldEntered();
  Q_UNUSED(field);
  PostCard();
}

bool TfrmVetService::PostCard() {
  if (!fdsCagent->Active()) return false;
  // Kept from before the post, since the steps below must still know whether this was a new
  // client.
  const TFbDataSetState state = fdsCagent->State();
  if (state != TFbDataSetState::Edit && state != TFbDataSetState::Insert) return false;
  // The controls hold what the user typed; the card takes all of it at once.
  QString name = edtClientName->text().trimmed();
  if (name.isEmpty()) {
    if (state == TFbDataSetState::Insert) {
      // No name, no client: nothing is stored, and the typed fields stay in the controls.
      fdsCagent->Cancel();
      return false;
    }
    ShowWarning(QStringLiteral("Прізвище та ім'я клієнта не можуть бути порожніми."), this);
    name = FCardName;
    // The stored name goes back into the edit under the flag, and the other fields are still
    // stored.
    FShowingCard = true;
    edtClientName->setText(name);
    FShowingCard = false;
  }
  auto orNull = [](const QString& text) {
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
  };
  fdsCagent->SetFieldValue(QStringLiteral("NAME"), name);
  // A new client's alias is the name. A stored client keeps its alias through a rename and gets
  // the name only where the alias is blank.
  if (fdsCagent->FieldValue(QStringLiteral("ALIAS")).toString().trimmed().isEmpty() ||
      state == TFbDataSetState::Insert)
    fdsCagent->SetFieldValue(QStringLiteral("ALIAS"), name);
  fdsCagent->SetFieldValue(QStringLiteral("ADRESS"), orNull(edtClientAddress->text()));
  fdsCagent->SetFieldValue(QStringLiteral("PHONE"), orNull(edtPhone->text()));
  fdsCagent->SetFieldValue(QStringLiteral("NOTE"), orNull(memNotes->toPlainText()));
  fdsCagent->SetFieldValue(QStringLiteral("MEM_DATE"), edeMemDate->date() == kNoDate
                                                           ? QVariant()
                                                           : QVariant(edeMemDate->date()));
  // Only a new client is given a type; an edited one keeps its own.
  if (state == TFbDataSetState::Insert) fdsCagent->SetFieldValue(QStringLiteral("CTYPE"), 9);
  PostOrCancel(fdsCagent);
  FCardName = name;
  const int id = fdsCagent->FieldValue(QStringLiteral("ID")).toInt();
  // With no real client current yet, the stored one becomes current with receipt and history.
  // Otherwise only an open receipt still on counterparty 1 is moved to it.
  if (FClientID <= 3) {
    SetClientID(id);
  } else if (CheckOpen() && fdsHeaders->FieldValue(QStringLiteral("EXT_CONTRAGENT")).toInt() == 1) {
    fdsHeaders->Edit();
    fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"), id);
    fdsHeaders->Post();
    fdsHeaders->Refresh();
  }
  return true;
}

// Runs the search again and drops the matches down below the search box, from its left edge. No
// matches means no panel.
void TfrmVetService::RefreshPredictions() {
  if (fdsPredictions->Active()) fdsPredictions->Close();
  fdsPredictions->SetParam(QStringLiteral("SEARCH"), edtSearch->text().trimmed());
  fdsPredictions->Open();
  if (fdsPredictions->IsEmpty()) return HidePredictions();
  const int top = edtSearch->y() + edtSearch->height() + 1;
  pnlPredictions->setGeometry(edtSearch->x(), top, std::max(100, pnlBottom->width() - 40),
                              std::max(60, pnlBottom->height() - top));
  // The grid's double-click takes a match only when this names the search box.
  pnlPredictions->Caller = edtSearch;
  pnlPredictions->show();
  pnlPredictions->raise();
}

// The panel pointer is null until BuildCard, so an earlier call does nothing.
void TfrmVetService::HidePredictions() {
  if (pnlPredictions) pnlPredictions->hide();
}

// Makes the selected match the current client. The id is read before the panel and the search text
// are put away.
void TfrmVetService::TakePrediction() {
  if (!fdsPredictions->Active() || fdsPredictions->RecNo() < 0) return;
  const int id = fdsPredictions->FieldValue(QStringLiteral("ID")).toInt();
  HidePredictions();
  edtSearch->clear();
  SetClientID(id);
}

// Works on key release, when the box already holds the typed character. The search starts at three
// characters without outer spaces: "Іва" searches, "Ів" hides the panel. Escape, Enter and Down
// are consumed here; other keys also go on to the base class.
bool TfrmVetService::EditKeyUp(QObject* sender, QKeyEvent* event) {
  const bool predictionGrid = edbPredictions && sender == edbPredictions->View();
  if (sender == edtSearch || predictionGrid) {
    switch (event->key()) {
      case Qt::Key_Escape:
        HidePredictions();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        if (pnlPredictions->isVisible()) TakePrediction();
        return true;
      case Qt::Key_Down:
        if (sender == edtSearch && pnlPredictions->isVisible()) edbPredictions->View()->setFocus();
        return true;
      default:
        if (sender == edtSearch && edtSearch->text().trimmed().size() > 2)
          RefreshPredictions();
        else if (sender == edtSearch)
          HidePredictions();
        break;
    }
  }
  return TfrmParentChild::EditKeyUp(sender, event);
}
