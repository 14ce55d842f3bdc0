/*
 * Adapts the general journal to online documents mostly by extending its hooks: each override runs
 * the TfrmJournal version first and then adds its own defaults, pick lists or hidden button. The
 * goods command is replaced instead of extended. It depends on order: pending edits are posted, a
 * header is made to exist, and then the line is added, with its default amount filled in on
 * posting.
 */
#include "u_onljournal.h"

#include <QToolButton>

#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_shop.h"

TfrmOnlJournal::TfrmOnlJournal(const TJournalDecl& decl, const QString& dateField,
                               const TWindowContext& context, QWidget* parent)
    : TfrmJournal(decl, context, parent), FDateField(dateField) {
  // Lines write only what changed; headers write every column.
  fdsContents->SetUpdateOnlyModified(true);
  // The base constructor has already run, so handlers it attached to this button are dropped here;
  // left in, they would run on the same click as the new command.
  QObject::disconnect(btnSelectTovar, nullptr, this, nullptr);
  QObject::disconnect(btnSelectTovar, &QToolButton::clicked, nullptr, nullptr);
  connect(btnSelectTovar, &QToolButton::clicked, this,
          [this] { RunGuarded(this, [this] { btnSelectTovarClick(); }); });
}

void TfrmOnlJournal::InitializeForm() {
  TfrmJournal::InitializeForm();
  btnCommitDoc->setVisible(false);
}

void TfrmOnlJournal::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  if (edbHeaders->Column(QStringLiteral("STATUS_ID")))
    FillPickList(edbHeaders, QStringLiteral("STATUS_ID"),
                 QStringLiteral("select ID, NAME from R_ORDER_STATUS order by ID"));
  if (edbHeaders->Column(QStringLiteral("STOREFRONT_ID")))
    FillPickList(edbHeaders, QStringLiteral("STOREFRONT_ID"),
                 QStringLiteral(
                     "select ID, NAME from VW_R_INET_STOREFRONTS where DELETED = 0 order by NAME"));
}

void TfrmOnlJournal::fdsHeadersNewRecord() {
  TfrmJournal::fdsHeadersNewRecord();
  fdsHeaders->SetFieldValue(FDateField, Clock().Now().date());
  // Where the journal has this field, a counterparty id below 1 is stored as null, not as a
  // number.
  if (fdsHeaders->HasField(QStringLiteral("EXT_CONTRAGENT")))
    fdsHeaders->SetFieldValue(QStringLiteral("EXT_CONTRAGENT"),
                              GetExtCagent() >= 1 ? QVariant(GetExtCagent()) : QVariant());
}

void TfrmOnlJournal::fdsContentsBeforePost() {
  TfrmJournal::fdsContentsBeforePost();
  if (fdsContents->FieldValue(QStringLiteral("AMOUNT")).isNull())
    fdsContents->SetFieldValue(QStringLiteral("AMOUNT"), 1);
}

void TfrmOnlJournal::btnSelectTovarClick() {
  if (!SharedDialogs().SelectGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<int> tovar = SharedDialogs().SelectGoods(Context(), -1);
  if (!tovar || *tovar <= 0) return;
  PostPending(fdsHeaders);
  // A negative id even after posting means there is no header. One is appended and posted, and the
  // lines are then tied to it, or the new line would have no document to belong to.
  if (DocumentID() < 0) {
    fdsHeaders->Append();
    PostPending(fdsHeaders);
    fdsContents->SyncWithMaster();
  }
  if (!fdsContents->Active()) fdsContents->SyncWithMaster();
  PostPending(fdsContents);
  fdsContents->Append();
  fdsContents->SetFieldValue(QStringLiteral("TOVAR_ID"), *tovar);
  fdsContents->Post();
}
