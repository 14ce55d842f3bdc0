#pragma once
// TfrmOnlJournal: what the online order and shipment journals share. The commit command is
// hidden (online documents book nothing); a new header is dated today in the field the
// journal names; a line without an amount is posted with 1; "Вибрати товар зі списку" takes
// goods from the goods selection list and first makes a header when the journal has none.
// Main thread only.

#include "u_journaldecl.h"

class TfrmOnlJournal : public TfrmJournal {
  Q_OBJECT

 public:
  TfrmOnlJournal(const TJournalDecl& decl, const QString& dateField, const TWindowContext& context,
                 QWidget* parent);

  void InitializeForm() override;
  void FillHeaderPickLists() override;
  // "Вибрати товар зі списку".
  void btnSelectTovarClick();

 protected:
  void fdsHeadersNewRecord() override;
  void fdsContentsBeforePost() override;

 private:
  QString FDateField;
};

// The counterparties of the online journals: the system one and wholesale buyers.
inline const QString kOnlCagentCondition = QStringLiteral("CTYPE in (0, 3)");
