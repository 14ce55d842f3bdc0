// The incoming delivery journal: construction, hooks, the whole-delivery mark-up and
// discount, the goods states and the keys. Serials, labels, the print queue, the fill from a
// supplier and the correction of committed lines are in f_didelivery_lines.cpp.
#include "f_didelivery.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_settingsmanager.h"
#include "dialogs/d_seloptions.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_decimaledit.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

// Compares exact levels and sets no threshold, so a level above 4 is refused just as 2 is.
bool MayCorrectCommittedLines(int rights) { return rights == 3 || rights == 4; }

TfrmDIDelivery::TfrmDIDelivery(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  BuildDeliveryButtons();
  // Runs for a change of any header field; HeaderFieldChanged picks out the two it acts on.
  fdsHeaders->OnFieldChange.Add([this](TFbDataSet&, int field) { HeaderFieldChanged(field); });
  fdsContents->AfterPost.Add([this](TFbDataSet&) {
    if (TfrmParentMain* main = Context().Main) {
      // The stock is kept under the internal code.
      const QString code = LnValue(TLnCol::INT_EAN13).toString();
      main->DrawStatusRest(code.isEmpty() ? LnValue(TLnCol::EXT_EAN13).toString() : code,
                           LnValue(TLnCol::NAME).toString());
    }
  });
  // The remembered serial belongs to the line it was scanned on.
  connect(fdsContents, &TFbDataSet::CurrentChanged, this, [this](int) { FPrevSerial.clear(); });
  // The handler already installed is kept and called first, so its styling survives and only the
  // background is overridden for lines whose price changed. Setting a new handler without this
  // call would lose the earlier styling.
  const TCellStyleHandler below = edbContents->CellStyleHandler();
  edbContents->SetCellStyleHandler([this, below](int row, const QString& field, TCellStyle& style) {
    if (below) below(row, field, style);
    const int changed = fdsContents->FieldIndex(QStringLiteral("PRICE_CHANGED"));
    // FieldIndex is negative when the field is not in the dataset, and the row is then left as it
    // is.
    if (changed >= 0 && fdsContents->Value(row, changed).toInt() != 0)
      style.Background = QColor(255, 182, 193);
  });
}

void TfrmDIDelivery::BuildDeliveryButtons() {
  static const TCommand<TfrmDIDelivery> kCommands[] = {
      {.Name = "btnAddLabel",
       .Hint = "Додати етикетку в чергу друку",
       .Click = &TfrmDIDelivery::btnAddLabelClick,
       .Button = &TfrmDIDelivery::btnAddLabel},
      {.Name = "btnPrintQueue",
       .Hint = "Додати етикетки та цінники з накладної в чергу друку",
       .Click = &TfrmDIDelivery::btnPrintQueueClick,
       .Button = &TfrmDIDelivery::btnPrintQueue},
      {.Name = "btnFillFromCagent",
       .Hint = "Сформувати накладну з усіх товарів, котрі привозить обраний постачальник",
       .Click = &TfrmDIDelivery::btnFillFromCagentClick,
       .Button = &TfrmDIDelivery::btnFillFromCagent},
      {.Name = "btnCorBarcode",
       .Hint = "Отримати попередній код товару",
       .Click = &TfrmDIDelivery::btnCorBarcodeClick,
       .Button = &TfrmDIDelivery::btnCorBarcode},
  };
  AddDocCommands<TfrmDIDelivery>(this, kCommands);
  // The pointer is filled by AddDocCommands, so the button can be hidden only after that call.
  btnCorBarcode->hide();
}

void TfrmDIDelivery::InitializeForm() {
  TfrmJournal::InitializeForm();
  FPrevSerial.clear();
  // The column may be absent, hence the check. Its cells are read-only in the declaration, so the
  // ellipsis button is the way from the cell to the serials.
  if (TDBGridColumn* serials = edbContents->Column(QStringLiteral("SERIALS"))) {
    serials->ButtonStyle = TColumnButton::Ellipsis;
    serials->OnEditButtonClick = [this](TDBGridColumn&, int) { SerialsButtonClick(); };
  }
}

void TfrmDIDelivery::FillHeaderPickLists() {
  TfrmJournal::FillHeaderPickLists();
  TAppSettings* settings = Context().Settings();
  if (!settings) return;
  const TSettingsNode states = settings->BehaviourNode().Node(QStringLiteral("TovarStates"));
  // The switch is written 0 or 1 in the layers (a YAML word would do as well).
  if (states.IsNil() ||
      !(states.GetInt(QStringLiteral("enabled")) != 0 || states.GetBool(QStringLiteral("enabled"))))
    return;
  TDBGridColumn* column = edbContents->Column(QStringLiteral("TOVAR_STATE"));
  if (!column) return;
  // Cleared first because the lists are appended to below; a second call would otherwise double
  // every state.
  column->KeyList.clear();
  column->PickList.clear();
  // Numbering starts at 1 and ends at the first gap: with State1, State2 and State4 in the
  // settings only the first two are offered. Key and name are added together, so the two lists
  // stay parallel.
  for (int n = 1; states.Contains(QStringLiteral("State%1").arg(n)); ++n) {
    column->KeyList << QString::number(n);
    column->PickList
        << states.Node(QStringLiteral("State%1").arg(n)).GetStr(QStringLiteral("name"));
  }
}

void TfrmDIDelivery::fdsHeadersBeforePost() {
  TfrmJournal::fdsHeadersBeforePost();
  ReplaceAllCagent(Hdr(THdrCol::EXT_CONTRAGENT));
}

void TfrmDIDelivery::fdsContentsBeforePost() {
  TfrmJournal::fdsContentsBeforePost();
  // A code of exactly "0" is stored as NULL, so it does not count as a code. The status line's
  // fallback after the post relies on this: an internal code of "0" would not be empty and would
  // hide the external one.
  for (TLnCol c : {TLnCol::INT_EAN13, TLnCol::EXT_EAN13}) {
    const QString field = Ln(c);
    if (fdsContents->HasField(field) &&
        fdsContents->FieldValue(field).toString() == QLatin1String("0"))
      fdsContents->SetFieldValue(field, QVariant());
  }
}

// --- mark-up and discount of the whole delivery ------------------------------------------------

void TfrmDIDelivery::HeaderFieldChanged(int field) {
  // The handlers below cancel or post the header, which can change fields again. The flag stops
  // such a change from asking the user a second time.
  if (FInHeaderChange || IgnorePostChanges) return;
  const QString name = fdsHeaders->FieldName(field);
  if (name != QLatin1String("AVGADDON") && name != QLatin1String("REDUCE")) return;
  FInHeaderChange = true;
  try {
    if (name == QLatin1String("AVGADDON"))
      ApplyMarkup();
    else
      ConfirmReduce();
  } catch (...) {
    // Without this reset an exception would leave the flag set, and later changes of the mark-up
    // or discount would be ignored.
    FInHeaderChange = false;
    throw;
  }
  FInHeaderChange = false;
}

// Asks which lines the new mark-up is for and passes the answer to the database with the
// percentage. The value is read at the top because the Cancel further down puts the old one back
// in the header.
void TfrmDIDelivery::ApplyMarkup() {
  const QVariant value = fdsHeaders->FieldValue(QStringLiteral("AVGADDON"));
  const QString text = QString::number(value.toInt());
  TdlgSelOptions* dlg = dlgSelOptions(Context());
  dlg->SetOptionsTitle(QStringLiteral("Націнку ") + text + QStringLiteral("% застосувати до"));
  dlg->SetOptionsItems(
      QStringList{QStringLiteral("всіх позицій накладної"),
                  QStringLiteral("позицій з націнкою меншою за ") + text + QStringLiteral("%"),
                  QStringLiteral("позицій з нульовою націнкою")});
  dlg->SetSelectedOption(0);
  const bool ok = dlg->ShowModal() == mrOk && dlg->SelectedOption() >= 0;
  // The list counts from 0 and FLD_SERVICE from 1: all lines give 1, lines below the mark-up give
  // 2, lines with no mark-up give 3.
  const int item = dlg->SelectedOption() + 1;
  const QVariant id = HeaderID();
  // The database applies the mark-up; the header itself keeps what it had until re-read.
  fdsHeaders->Cancel();
  // Checked after the Cancel, so a declined dialog or an emptied field also returns the header to
  // its stored value.
  if (!ok || value.isNull()) return;
  const TFbExecResult done =
      ExecSingle(QStringLiteral("update vw_inc_delivery set avgaddon = :AVGADDON, fld_service = "
                                ":FLD_SERVICE where id = :ID"),
                 {{"AVGADDON", value.toInt()}, {"FLD_SERVICE", item}, {"ID", id}});
  // Re-read on failure too, so that the window shows what the database holds before the error is
  // reported.
  ReloadDocument();
  if (!done) ShowError(QStringLiteral("Націнку не застосовано: ") + done.UserMessage(), this);
}

void TfrmDIDelivery::ConfirmReduce() {
  if (!AskYesNo(QStringLiteral(
                    "Ви справді хочете задати знижку на ЗАКУПІВЕЛЬНІ ЦІНИ для всієї накладної?"),
                this, true)) {
    // A declined discount must not ride along with the next save.
    fdsHeaders->Cancel();
    return;
  }
  // Unlike the mark-up, the discount goes through the header's ordinary update, which lists
  // REDUCE. The lines are re-read afterwards to show their stored state.
  fdsHeaders->Post();
  ReloadDocument();
}

void TfrmDIDelivery::ReloadDocument() {
  // The line's ID is taken before the re-read, which can move the current row. It stays null when
  // there is no current line, and then nothing is looked up.
  const QVariant line =
      fdsContents->Active() && fdsContents->RecNo() >= 0 ? LnValue(TLnCol::ID) : QVariant();
  RefreshHeaderRow();
  fdsContents->SyncWithMaster();
  if (!line.isNull()) fdsContents->Locate(Ln(TLnCol::ID), line);
}

void TfrmDIDelivery::StatusMessage(const QString& text) {
  if (TfrmParentMain* main = Context().Main) main->DrawStatusMessage(text);
}

// --- keys
// ------------------------------------------------------------------------------------------

bool TfrmDIDelivery::FormKeyUp(QKeyEvent* event) {
  // Only Ctrl, Alt and Shift are compared, so Ctrl+Shift+G is not taken for Ctrl+G, while other
  // modifiers such as the keypad flag do not matter.
  const bool ctrlOnly =
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) ==
      Qt::ControlModifier;
  if (ctrlOnly && event->key() == Qt::Key_G) {
    TfrmJournal::FormKeyUp(event);  // the bases save the window's settings
    CalcPrintLabels();
    return true;
  }
  if (ctrlOnly && event->key() == Qt::Key_M) {
    CorrectClosedLine();
    return true;
  }
  return TfrmJournal::FormKeyUp(event);
}
