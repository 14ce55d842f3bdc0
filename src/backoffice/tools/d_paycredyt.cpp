/*
 * Lets the user choose a document kind and number, then passes the choice to a stored procedure
 * that does the conversion in the database. The counterparty and the selected kind together decide
 * which numbers are offered, and setting the one or changing the other refills the list. The
 * dialog edits no rows itself: btnOKClick gathers the choices and the session's ids, runs the call
 * and reports a failure.
 */
#include "d_paycredyt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

#include "dialogs/d_selconvert.h"
#include "main/f_parentmain.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

struct TDocKind {
  const char* Caption;
  int DocType;
};

// Positions here match the rows of cmbDocType. FillNumbers indexes this array by the combo's
// current row, so both must keep the same order and length.
const TDocKind kKinds[] = {
    {"Розхідна накладна", 2},
    {"Товарний чек", 3},
    {"Рахунок", 9},
};

}  // namespace

TdlgPayCredyt::TdlgPayCredyt(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPayCredyt"));
  setWindowTitle(QStringLiteral("Погашення товарного кредиту"));
  auto* form = new QFormLayout(ClientArea());
  cmbDocType = new QComboBox(ClientArea());
  cmbDocType->setObjectName(QStringLiteral("cmbDocType"));
  for (const TDocKind& k : kKinds) cmbDocType->addItem(QString::fromUtf8(k.Caption), k.DocType);
  form->addRow(QStringLiteral("Тип документу"), cmbDocType);
  cmbDocNumber = new QComboBox(ClientArea());
  cmbDocNumber->setObjectName(QStringLiteral("cmbDocNumber"));
  form->addRow(QStringLiteral("Номер документу"), cmbDocNumber);
  chbAutoCommit = new QCheckBox(QStringLiteral("Автоматично закрити документ"), ClientArea());
  chbAutoCommit->setObjectName(QStringLiteral("chbAutoCommit"));
  chbAutoCommit->setChecked(true);
  form->addRow(chbAutoCommit);
  // Connected after the kinds are added, so filling the combo does not query documents before a
  // counterparty is set. Until the first refill the number list is empty and DocID gives 0.
  connect(cmbDocType, &QComboBox::currentIndexChanged, this, [this] { FillNumbers(); });
}

void TdlgPayCredyt::SetExtContragent(int id) {
  FExtContragent = id;
  FillNumbers();
}

int TdlgPayCredyt::DocType() const { return cmbDocType->currentData().toInt(); }
int TdlgPayCredyt::DocID() const {
  return cmbDocNumber->currentIndex() < 0 ? 0 : cmbDocNumber->currentData().toInt();
}

// A refill ends on the row with id 0, so a document of another kind or counterparty cannot stay
// chosen. Without a database that row is the whole list.
void TdlgPayCredyt::FillNumbers() {
  cmbDocNumber->clear();
  cmbDocNumber->addItem(QStringLiteral("Новий документ"), 0);
  const int kind = cmbDocType->currentIndex();
  if (kind >= 0 && Context().Database)
    AddOpenDocuments(Context().Database, Context().Read, cmbDocNumber, kKinds[kind].DocType,
                     FExtContragent);
  cmbDocNumber->setCurrentIndex(0);
}

void TdlgPayCredyt::btnOKClick() {
  // Without a main window the call still runs, with user -1 and both STORAGE and CACHEDESK 0.
  TfrmParentMain* main = Context().Main;
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("execute procedure CONVERT_TOVCREDYT(:CAGENT, :USER_ID, :DOC_TYPE, :DOC_ID, "
                     ":STORAGE, :CACHEDESK, "
                     ":AUTO_COMMIT)"),
      {{QStringLiteral("CAGENT"), FExtContragent},
       {QStringLiteral("USER_ID"), main ? main->Session().UserID() : -1},
       {QStringLiteral("DOC_TYPE"), DocType()},
       {QStringLiteral("DOC_ID"), DocID()},
       {QStringLiteral("STORAGE"), main ? main->Session().StorageID() : 0},
       {QStringLiteral("CACHEDESK"), main ? main->Session().CachedeskID() : 0},
       {QStringLiteral("AUTO_COMMIT"), chbAutoCommit->isChecked() ? 1 : 0}});
  // The dialog closes with OK either way, so that the window reloads what the database holds;
  // a failure (logged by the call, nothing of it stored) is still told, or the user would take
  // the unchanged rows for a conversion.
  TfrmParentDlg::btnOKClick();
  if (!result.Ok())
    ShowError(QStringLiteral("Не вдалося перетворити товарний кредит у документ.\n") +
                  result.UserMessage(),
              parentWidget());
}

TdlgPayCredyt* dlgPayCredyt(const TWindowContext& context) {
  return SingleDialog<TdlgPayCredyt>(context);
}
