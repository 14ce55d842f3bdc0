// The lines of the document window base: scanned and typed codes, numeric entry with the
// calculator, the change check, goods from the picker, the goods card and history.
#include <QLocale>
#include <QTimer>

#include "core/calculator.h"
#include "core/u_logger.h"
#include "core/u_utils.h"
#include "forms/f_parentdoc.h"
#include "registry/u_shareddialogs.h"
#include "session/u_workercard.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
// The comparison is strict and one-sided: 1000000 passes, 1000000.01 is questioned, and negative
// values are not questioned however large they are.
constexpr double kChangeCheckLimit = 1000000.0;

// Judged by the type of the field and not by its content, so a long code held as text does not
// raise the large-number question.
bool IsNumericType(TFbFieldType type) {
  switch (type) {
    case TFbFieldType::SmallInt:
    case TFbFieldType::Integer:
    case TFbFieldType::BigInt:
    case TFbFieldType::Decimal:
    case TFbFieldType::Double:
      return true;
    default:
      return false;
  }
}

// Shown in the question, so it follows the user's locale but without group separators, and with no
// more decimals than needed: 1500000.5 reads 1500000,5 where the comma is the decimal sign.
QString NumberText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'f', QLocale::FloatingPointShortest);
}

QString CalcErrorText(const QString& text, const QString& error) {
  return QStringLiteral("Внутрішня помилка при розрахунку виразу \"") + text +
         QStringLiteral("\": ") + error;
}
}  // namespace

// --- pure rules ----------------------------------------------------------------------------------

QString TfrmParentDoc::ExpandTypedCode(const QString& text) {
  // Text of one to ten digits is taken as a short internal code and expanded. Eleven digits or
  // more, or text with another character in it, pass through trimmed; blank text gives an empty
  // string, which TypedCode ignores.
  const QString code = text.trimmed();
  if (code.isEmpty()) return {};
  if (code.size() <= 10 && IsDigitsOnly(code)) return ExpandInternalCode(code);
  return code;
}

bool TfrmParentDoc::EvaluateNumericEntry(const QString& text, const QVariant& current,
                                         TDecimal* value, QString* error) {
  // There are three outcomes: true with a value, false with an error text, and false with an empty
  // error for blank input. The caller tells the last two apart by the error, so it must start out
  // empty.
  error->clear();
  const QString entered = text.trimmed();
  if (entered.isEmpty()) return false;
  // The calculator reads "," as the decimal separator; "." is accepted as typed.
  const QChar separator = QLatin1Char(',');
  QString expression = entered;
  expression.replace(QLatin1Char('.'), separator);
  // A leading sign means a change to the current value, not a signed number: with 10 in the cell,
  // "+2.5" gives 12.5 and "-3" gives 7. What follows the sign must be a single number, so "+2*3"
  // is refused.
  if (entered.startsWith(QLatin1Char('+')) || entered.startsWith(QLatin1Char('-'))) {
    TDecimal delta;
    TDecimal base;
    if (!ParseCalcNumber(expression.mid(1), separator, delta)) {
      *error = CalcErrorText(entered, QStringLiteral("після знаку має бути число"));
      return false;
    }
    // A value that cannot be read as a decimal is handled like a null one: the change is applied
    // to a default TDecimal, and whatever a failed parse left in base is dropped.
    if (!current.isNull() && !TDecimal::TryParse(current.toString(), base)) base = TDecimal();
    try {
      *value = entered.startsWith(QLatin1Char('+')) ? base + delta : base - delta;
    } catch (const EDecimalError&) {
      *error = CalcErrorText(entered, QStringLiteral("Floating point overflow"));
      return false;
    }
    return true;
  }
  // Text without a leading sign replaces the current value and may be an expression: "2*3" gives 6
  // whatever was in the cell.
  try {
    *value = CreateCalculator(expression)->Evaluate();
    return true;
  } catch (const ECalc& e) {
    *error = CalcErrorText(entered, e.Message());
    return false;
  }
}

// --- columns -------------------------------------------------------------------------------------

void TfrmParentDoc::WireColumns() {
  // A column gets at most one rule, tested in the order code, goods ID, article, number. Columns
  // outside these groups keep the grid's own entry handling.
  for (TDBGridColumn* column : edbContents->Columns()) {
    const QString field = column->FieldName.toUpper();
    bool code = false, numeric = false;
    for (TLnCol c : kDocCodeLineColumns) code = code || field == Ln(c);
    for (TLnCol c : kDocNumericLineColumns) numeric = numeric || field == Ln(c);
    // Typed codes are not stored by the column: the scan they become creates or finds the line.
    auto later = [this](void (TfrmParentDoc::*rule)(const QString&)) {
      // Handing the current value back with true ends the edit without changing the cell. The
      // typed text survives only in the copy the timer below captures.
      return [this, rule](const QString& text, const QVariant& current, QVariant* value, QString*) {
        *value = current;
        // The grid may read one edit's text more than once: one scan per edit.
        if (IgnorePostChanges || FTypedPending) return true;
        FTypedPending = true;
        // The rule may add lines, move the cursor or open a dialog, so it runs from the event loop
        // after the grid has finished with the edit. The flag is cleared first, so a rule that
        // throws does not block later entries.
        QTimer::singleShot(0, this, [this, rule, text] {
          FTypedPending = false;
          (this->*rule)(text);
        });
        return true;
      };
    };
    if (code)
      column->OnTextEntry = later(&TfrmParentDoc::TypedCode);
    else if (field == Ln(TLnCol::TOVAR_ID))
      column->OnTextEntry = later(&TfrmParentDoc::TypedTovarID);
    else if (field == Ln(TLnCol::TOVAR_EXTARTICLE))
      column->OnTextEntry = later(&TfrmParentDoc::TypedArticle);
    else if (numeric)
      column->OnTextEntry = [this](const QString& text, const QVariant& current, QVariant* value,
                                   QString* error) {
        // Unlike the code columns, the result is stored at once. False rejects the entry after the
        // message has been shown.
        TDecimal number;
        if (EvaluateNumericEntry(text, current, &number, error)) {
          *value = QVariant::fromValue(number);
          return true;
        }
        if (error->isEmpty()) {  // an empty text changes nothing
          *value = current;
          return true;
        }
        ShowError(*error, this);
        return false;
      };
  }
}

void TfrmParentDoc::TypedCode(const QString& text) {
  const QString code = ExpandTypedCode(text);
  if (!code.isEmpty()) ScanInput(code);
}

// Turns a typed goods ID into a code and goes through the same scan as a barcode, so the same
// checks apply. Text that is not a number, or an ID without a code, is ignored without a message.
void TfrmParentDoc::TypedTovarID(const QString& text) {
  bool ok = false;
  const qint64 id = text.trimmed().toLongLong(&ok);
  if (!ok) return;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select first 1 tovar_code from m_tovar where tovar_id = :ID order by id"));
  q.SetParam(QStringLiteral("ID"), id);
  q.ExecQuery();
  const QString code = q.Eof() ? QString() : q.Value(QStringLiteral("TOVAR_CODE")).toString();
  q.Close();
  if (!code.isEmpty()) ScanInput(code);
}

// Takes two lookups, article to goods ID and goods ID to code, because the scan works with codes.
// An article linked to several goods resolves to the row with the lowest id.
void TfrmParentDoc::TypedArticle(const QString& text) {
  const QString article = text.trimmed();
  if (article.isEmpty()) return;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral(
      "select first 1 tovar_id from cr_tovar_articles where article = :ART order by id"));
  q.SetParam(QStringLiteral("ART"), article);
  q.ExecQuery();
  const QVariant tovar = q.Eof() ? QVariant() : q.Value(QStringLiteral("TOVAR_ID"));
  q.Close();
  if (tovar.isNull()) return;
  q.SetSQL(QStringLiteral("select first 1 tovar_code from c_aggrtovar where tovar_id = :ID"));
  q.SetParam(QStringLiteral("ID"), tovar);
  q.ExecQuery();
  const QString code = q.Eof() ? QString() : q.Value(QStringLiteral("TOVAR_CODE")).toString();
  q.Close();
  if (code.isEmpty()) return;
  ScanInput(code);
  // The article is written to whichever line is current once the scan has returned; without the
  // column or a line there is nothing to write.
  if (!LnHas(TLnCol::TOVAR_EXTARTICLE) || fdsContents->RecNo() < 0) return;
  fdsContents->Edit();
  fdsContents->SetFieldValue(Ln(TLnCol::TOVAR_EXTARTICLE), article);
  fdsContents->Post();
}

// --- line helpers
// ----------------------------------------------------------------------------------

bool TfrmParentDoc::LineHasAmount() const {
  // Looks at AMOUNT alone; a journal that has just TOVAR_AMOUNT gives false here, although
  // EditLineAmount can use that column.
  return LnHas(TLnCol::AMOUNT) && fdsContents->RecNo() >= 0 &&
         !fdsContents->FieldValue(Ln(TLnCol::AMOUNT)).isNull();
}

// Leaves the line in the Edit state with the cursor in its quantity, ready for typing. The next
// scan or pick finds that state and posts the line before it adds another.
void TfrmParentDoc::EditLineAmount() {
  const QString field = LnHas(TLnCol::AMOUNT) ? Ln(TLnCol::AMOUNT) : Ln(TLnCol::TOVAR_AMOUNT);
  if (fdsContents->RecNo() < 0) return;
  edbContents->SetCurrentSourceRow(fdsContents->RecNo());
  edbContents->SetCurrentField(field);
  edbContents->setFocus();
  fdsContents->Edit();
}

bool TfrmParentDoc::ConfirmDuplicate(const QString& field, const QString& code,
                                     const QString& nameField, const QString& shownName) {
  // True means "go on and add a line"; false means the user declined and the cursor now stands on
  // the existing line. Without the column there is nothing to compare, so the answer is true.
  if (!fdsContents->HasField(field)) return true;
  const int row = FindRow(fdsContents, field, code);
  // The line being inserted may already hold the code. Finding that same line is no duplicate, and
  // without this test it would be reported against itself.
  if (row < 0 || (row == fdsContents->RecNo() && fdsContents->State() == TFbDataSetState::Insert))
    return true;
  // A name passed in by the caller is preferred; otherwise it is read from the line that was
  // found.
  const int nameIndex = fdsContents->FieldIndex(nameField);
  QString name = !shownName.isEmpty() ? shownName
                 : nameIndex >= 0     ? fdsContents->Value(row, nameIndex).toString()
                                      : QString();
  name.replace(QLatin1Char('\''), QStringLiteral("''"));
  if (AskYesNo(QStringLiteral("Товар '") + name +
                   QStringLiteral("' вже є в документі. Додати ще одну позицію?"),
               this))
    return true;
  // A new line still without goods cannot be posted: it goes.
  if (fdsContents->State() == TFbDataSetState::Insert) fdsContents->Cancel();
  // Pending changes are posted before the cursor leaves for the found line.
  PostPending(fdsContents);
  fdsContents->SetRecNo(row);
  EditLineAmount();
  return false;
}

// Applies when the header names a group; a null, zero or negative GROUP_ID sets no limit.
// Membership counts in whichever groups generate_groupstree returns for it, not just in the
// header's group itself.
void TfrmParentDoc::CheckCountedGroup(int tovarId) {
  const int group = HdrValue(THdrCol::GROUP_ID).toInt();
  if (group <= 0) return;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(
      QStringLiteral("select count(*) from c_grouptovar where tovar_id = :TOVAR_ID and group_id in "
                     "(select oid from generate_groupstree(:GROUP_ID))"));
  q.SetParam(QStringLiteral("TOVAR_ID"), tovarId);
  q.SetParam(QStringLiteral("GROUP_ID"), group);
  q.ExecQuery();
  const bool member = q.Field(0).Value().toInt() > 0;
  q.Close();
  if (!member) Refuse(QStringLiteral("Цей товар не входить в інвентаризовану групу"));
}

// --- scanning
// ----------------------------------------------------------------------------------------

void TfrmParentDoc::ScanBarcode(const QString& code) {
  // A journal without a select for its lines has nothing to scan into.
  if (!fdsHeaders->Active() || FDocDecl.Contents.SelectSQL.isEmpty()) return;
  // 1. A document to scan into.
  if (fdsHeaders->RecNo() < 0 || HdrValue(THdrCol::ID).isNull()) {
    // Inserting is limited to the Browse state, so a header already being entered is kept and
    // posted below instead of being replaced by another new one.
    if (fdsHeaders->State() == TFbDataSetState::Browse) fdsHeaders->Insert();
  }
  PostPending(fdsHeaders);
  // Without a stored header there is no ID the lines could belong to, so the scan ends here.
  if (DocumentID() < 0) return;
  if (!fdsContents->Active()) fdsContents->SyncWithMaster();
  // 2.
  edbContents->ClearColumnFilters();
  // With the filters cleared above, a filter does not hide the line that the steps below select.
  edbContents->setFocus();
  if (LnHas(TLnCol::AMOUNT)) edbContents->SetCurrentField(Ln(TLnCol::AMOUNT));
  // 3.
  fspGetInfoByEAN->SetParam(QStringLiteral("EAN13"), code);
  fspGetInfoByEAN->ExecQuery();
  // A null value means the code is not known. That is not refused yet, because the document type
  // decides below what happens with it.
  const QVariant tovar = fspGetInfoByEAN->Value(QStringLiteral("TOVAR_ID"));
  fspGetInfoByEAN->Close();
  // 4. A committed document only shows where the code is.
  if (HeaderCommitted()) {
    // The first of the three columns that the journal has is the one searched; the break leaves
    // the loop whether or not the code was found.
    for (TLnCol c : {TLnCol::TOVAR_CODE, TLnCol::INT_EAN13, TLnCol::EXT_EAN13})
      if (LnHas(c)) {
        const int row = FindRow(fdsContents, Ln(c), code);
        if (row >= 0) {
          fdsContents->SetRecNo(row);
          edbContents->SetCurrentSourceRow(row);
        }
        break;
      }
    return;
  }
  // 5. A complete pending line is saved; an edited line is never overwritten by the new goods.
  if (fdsContents->State() == TFbDataSetState::Edit ||
      (fdsContents->State() == TFbDataSetState::Insert && !LnValue(TLnCol::TOVAR_ID).isNull() &&
       (!LnHas(TLnCol::AMOUNT) || !LnValue(TLnCol::AMOUNT).isNull())))
    fdsContents->Post();
  // 6. The checks by document type, for the first line as for every other.
  if (FDocumentType == 1) {
    // Tested before a line is touched, so a refused code leaves no half-filled line.
    if (code.startsWith(QLatin1String("29")))
      Refuse(QStringLiteral("Коди що починаються на 29 не можна реєструвати як вхідні."));
    if (!ConfirmDuplicate(Ln(TLnCol::EXT_EAN13), code, Ln(TLnCol::NAME))) return;
  } else if (FDocumentType == 4) {
    // Type 4 is not asked about duplicates, just about the group. An unknown code cannot belong to
    // the group, so it is refused here if the header names one.
    if (!tovar.isNull())
      CheckCountedGroup(tovar.toInt());
    else if (HdrValue(THdrCol::GROUP_ID).toInt() > 0)
      Refuse(QStringLiteral("Цей товар не входить в інвентаризовану групу"));
  } else if (!ConfirmDuplicate(Ln(TLnCol::TOVAR_CODE), code, Ln(TLnCol::TOVAR_NAME))) {
    return;
  }
  // 7. The new line.
  if (fdsContents->State() != TFbDataSetState::Insert) fdsContents->Append();
  // Type 1 keeps the scanned code as the external one. It is the same column its duplicate check
  // searched above, and the two must stay in step.
  const TLnCol codeColumn = FDocumentType == 1 ? TLnCol::EXT_EAN13 : TLnCol::TOVAR_CODE;
  if (fdsContents->HasField(Ln(codeColumn))) fdsContents->SetFieldValue(Ln(codeColumn), code);
  // 8. The goods.
  QVariant goods = tovar;
  // Type 1 may bring in goods the lookup does not know, so the picker opens with the code as its
  // query. The other types cancel the new line.
  if (goods.isNull()) {
    if (FDocumentType == 1) {
      auto& dialogs = SharedDialogs();
      if (!dialogs.PickGoods) {
        fdsContents->Cancel();
        return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
      }
      const std::optional<TGoodsPick> pick =
          dialogs.PickGoods(Context(), {.AllowEdits = true, .QueryText = code});
      // Closing the picker without a choice cancels the line that already carries the code;
      // otherwise a line without goods would remain pending.
      if (!pick || pick->TovarID < 0) {
        fdsContents->Cancel();
        return;
      }
      goods = pick->TovarID;
    } else {
      fdsContents->Cancel();
      // Called after the cancel, so the handler starts without the unfinished line.
      if (FDocumentType == 4) UnknownCodeScanned(code);
      return;
    }
  }
  if (fdsContents->HasField(Ln(TLnCol::TOVAR_ID)))
    fdsContents->SetFieldValue(Ln(TLnCol::TOVAR_ID), goods);
  // 9. The quantity: one piece, or typed in a stock-taking.
  if (FDocumentType == 4) {
    // The quantity is emptied, not set to 1, so a counted number has to be entered; EditLineAmount
    // below puts the cursor there.
    if (LnHas(TLnCol::AMOUNT)) fdsContents->SetFieldValue(Ln(TLnCol::AMOUNT), QVariant());
  } else if (LnHas(TLnCol::AMOUNT)) {
    fdsContents->SetFieldValue(Ln(TLnCol::AMOUNT), 1);
  }
  // 10.
  PostPending(fdsContents);
  EditLineAmount();
}

// Reached for type 4 when the code is unknown and the header names no group. The base does nothing
// with it.
void TfrmParentDoc::UnknownCodeScanned(const QString&) {}

void TfrmParentDoc::ScanDocumentCode(int codeType, qint64 id) {
  // A worker card carries a card number, not a record the main window could show.
  if (codeType != 13) TfrmParentChild::ScanDocumentCode(codeType, id);
  // Code type 7 just moves the header cursor to the record with that ID; an inactive header set is
  // left alone.
  switch (codeType) {
    case 13:
      WorkerCardScanned(id);
      break;
    case 22:
      InsertNetmarket(id);
      break;
    case 7:
      if (fdsHeaders->Active()) fdsHeaders->Locate(Hdr(THdrCol::ID), id);
      break;
    default:
      break;
  }
}

void TfrmParentDoc::WorkerCardScanned(qint64 cardNo) {
  // Without a stored document, or with one already committed, the card is ignored without a
  // message.
  if (DocumentID() < 0 || HeaderCommitted()) return;
  const TWorkerIdentity who = ConfirmWorkerByCard(Context().Database, Context().Read, cardNo);
  if (!who.Accepted) Refuse(QStringLiteral("Картку працівника не розпізнано."));
  const int worker = who.UserID;
  const int rights = who.Rights;
  const QVariant ttype =
      TFbQuery::SelectValue(Context().Database, Context().Read,
                            QStringLiteral("select TTYPE from R_WORKERS where ID = :ID"),
                            {{QStringLiteral("ID"), worker}});
  // A worker of this type ends the action silently, before the question is asked.
  if (ttype.toInt() == 4) return;
  if (!AskYesNo(QStringLiteral("Ви дійсно хочете провести документ?"), this, true)) return;
  // Checked after the confirmation, so a worker with manager rights learns of the refusal only on
  // trying to commit.
  if (rights == kManagerRights)
    Refuse(QStringLiteral("Працівник з правами менеджера не може проводити документи."));
  // Lines and header are posted before the commit flag is set, because the database refuses lines
  // of a committed document.
  PostPending(fdsContents);
  PostPending(fdsHeaders);
  SetHeaderCommitted(true, worker);
}

void TfrmParentDoc::InsertNetmarket(qint64 agentId) {
  if (DocumentID() < 0) return;
  // The insert runs under a savepoint of the write transaction, and Commit() is reached only if
  // ExecQuery() did not throw.
  TFbTransactionScope scope(*Context().Write, TFbJoin::Savepoint);
  TFbQuery q(Context().Database, Context().Write);
  q.SetSQL(
      QStringLiteral("insert into c_netmarket (cagent_id, doc_id, doc_type) values (:CAGENT_ID, "
                     ":DOC_ID, :DOC_TYPE)"));
  q.SetParam(QStringLiteral("CAGENT_ID"), agentId);
  q.SetParam(QStringLiteral("DOC_ID"), DocumentID());
  q.SetParam(QStringLiteral("DOC_TYPE"), FDocumentType);
  q.ExecQuery();
  scope.Commit();
}

void TfrmParentDoc::ScanOtherCode(const QString& code) {
  // The code is stored as the serial number of the current line, so a line must be selected before
  // the inherited handling runs.
  if (!fdsContents->Active() || fdsContents->RecNo() < 0)
    Refuse(QStringLiteral("Виберіть товар перш ніж задавати серійний номер."));
  TfrmParentChild::ScanOtherCode(code);
  if (!LnHas(TLnCol::SER_NUMB)) return;
  fdsContents->Edit();
  fdsContents->SetFieldValue(Ln(TLnCol::SER_NUMB), code);
  fdsContents->Post();
}

// --- change check
// ----------------------------------------------------------------------------------

void TfrmParentDoc::ContentsFieldChange(TFbDataSet& dataSet, int field) {
  // Set while LoadDocument fills lines; a question or a post for each field would break into that.
  if (IgnorePostChanges) return;
  if (IsNumericType(dataSet.FieldType(field)) && dataSet.RecNo() >= 0) {
    const QVariant value = dataSet.Value(dataSet.RecNo(), field);
    if (!value.isNull() && value.toDouble() > kChangeCheckLimit) {
      // The handler takes changes of headers and lines alike; the grid that belongs to the data
      // set supplies the caption for the question.
      TDBGrid* grid = &dataSet == fdsHeaders ? edbHeaders : edbContents;
      const TDBGridColumn* column = grid->Column(dataSet.FieldName(field));
      const QString label = column ? column->Caption() : dataSet.FieldName(field);
      if (!AskYesNo(label + QStringLiteral(" справді має бути ") + NumberText(value.toDouble()) +
                        QStringLiteral("?"),
                    this, true)) {
        // Refusing the number drops the whole pending edit of the row, not just this field.
        dataSet.Cancel();
        return;
      }
    }
  }
  // An accepted change is posted at once, so the row does not wait for the cursor to leave it.
  PostPending(&dataSet);
}

// --- picker, goods card and history
// -----------------------------------------------------------------

void TfrmParentDoc::btnSelectTovarClick() {
  if (FDocDecl.Contents.SelectSQL.isEmpty()) return;
  // 1.
  edbContents->setFocus();
  PostPending(fdsHeaders);
  if (DocumentID() < 0) return;
  if (!fdsContents->Active()) fdsContents->SyncWithMaster();
  // A line without an amount stays pending, so the picked goods can complete it further down.
  if (LineHasAmount()) PostPending(fdsContents);
  // 2.
  auto& dialogs = SharedDialogs();
  if (!dialogs.PickGoods) return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = dialogs.PickGoods(
      Context(),
      {.AllowEdits = true,
       .TovarID = LnValue(TLnCol::TOVAR_ID).isNull() ? -1 : LnValue(TLnCol::TOVAR_ID).toInt()});
  // The picker reports "nothing chosen" in two ways, by an empty result or by a negative ID, and
  // both end here with the lines unchanged.
  if (!pick || pick->TovarID < 0) return;
  if (HeaderCommitted()) return;  // the database refuses lines of a committed document
  // 3.
  switch (FDocumentType) {
    case 1:
      // Goods without a code cannot be searched for in the lines, so they are added without the
      // duplicate question. The default branch does the same with its own code column.
      if (!pick->TovarCode.isEmpty() && !ConfirmDuplicate(Ln(TLnCol::EXT_EAN13), pick->TovarCode,
                                                          Ln(TLnCol::NAME), pick->TovarName))
        return;
      break;
    case 6:
    case 14:
      break;
    case 4:
      CheckCountedGroup(pick->TovarID);
      break;
    default:
      if (!pick->TovarCode.isEmpty() && !ConfirmDuplicate(Ln(TLnCol::TOVAR_CODE), pick->TovarCode,
                                                          Ln(TLnCol::TOVAR_NAME), pick->TovarName))
        return;
  }
  // 4.
  if (fdsContents->State() == TFbDataSetState::Edit) fdsContents->Post();
  if (fdsContents->State() != TFbDataSetState::Insert) fdsContents->Append();
  // Skips columns the journal does not have, which lets the steps below name both variants of a
  // column without testing each.
  auto set = [this](TLnCol c, const QVariant& v) {
    if (fdsContents->HasField(Ln(c))) fdsContents->SetFieldValue(Ln(c), v);
  };
  set(TLnCol::TOVAR_ID, pick->TovarID);
  // The code goes into both code columns, whichever exist, so a later duplicate check finds it for
  // type 1 in EXT_EAN13 and for the others in TOVAR_CODE.
  if (!pick->TovarCode.isEmpty()) {
    set(TLnCol::EXT_EAN13, pick->TovarCode);
    set(TLnCol::TOVAR_CODE, pick->TovarCode);
  }
  // TOV_SERIAL is preferred to SER_NUMB. Goods picked without a serial leave the field as it is.
  if (!pick->Serial.isEmpty())
    set(LnHas(TLnCol::TOV_SERIAL) ? TLnCol::TOV_SERIAL : TLnCol::SER_NUMB, pick->Serial);
  // 5.
  if (FDocumentType == 18) {
    set(TLnCol::TOVAR_EXTNAME, pick->TovarName);
    set(TLnCol::CONCURRENCE_TYPE, 1);
  }
  // 6.
  if (FDocumentType == 4)
    fdsContents->Post();
  else
    set(LnHas(TLnCol::AMOUNT) ? TLnCol::AMOUNT : TLnCol::TOVAR_AMOUNT, 1);
  // 7.
  PostPending(fdsContents);
  EditLineAmount();
}

void TfrmParentDoc::btnEditTovarClick() {
  if (fdsContents->Active() && LnHas(TLnCol::TOVAR_ID) && !LnValue(TLnCol::TOVAR_ID).isNull()) {
    auto& dialogs = SharedDialogs();
    if (!dialogs.EditGoods) {
      TSharedDialogs::NotAvailable(QStringLiteral("Картка товару"));
    } else if (dialogs.EditGoods(Context(), LnValue(TLnCol::TOVAR_ID).toInt())) {
      // The pending line is posted before the refresh reloads the rows with the changed goods
      // data, so the refresh does not meet an unsaved edit.
      PostPending(fdsContents);
      fdsContents->Refresh();
    }
  }
  // The focus goes back to the lines even when no goods were selected or the card was not
  // available.
  edbContents->setFocus();
}

void TfrmParentDoc::btnHistoryClick() {
  auto& dialogs = SharedDialogs();
  if (!dialogs.GoodsHistory)
    return TSharedDialogs::NotAvailable(QStringLiteral("Історія документів"));
  QString serial;
  // The first serial column the journal has decides, even when it is empty in this line; the later
  // ones are then not looked at.
  for (TLnCol c : {TLnCol::TOV_SERIAL, TLnCol::SER_NUMB, TLnCol::SERIAL})
    if (LnHas(c)) {
      serial = LnValue(c).toString();
      break;
    }
  int tovar = -1;
  QString name;
  if (LnHas(TLnCol::TOVAR_ID)) {
    // Without goods the history still opens, with -1 as the ID and whatever name and serial the
    // line has.
    tovar = LnValue(TLnCol::TOVAR_ID).isNull() ? -1 : LnValue(TLnCol::TOVAR_ID).toInt();
    if (LnHas(TLnCol::TOVAR_NAME)) name = LnValue(TLnCol::TOVAR_NAME).toString();
    // Read second on purpose of order: in a journal with both columns NAME replaces TOVAR_NAME.
    if (LnHas(TLnCol::NAME)) name = LnValue(TLnCol::NAME).toString();
  }
  dialogs.GoodsHistory(Context(), tovar, name, serial);
}
