/*
 * Edits which value of a second tag stands for a value of a first one. Adding a pair of tags
 * inserts it into TAG_SUBSTITUTES, runs a database procedure for the value rows and rereads the
 * grid. The second value of a row is then picked through the ellipsis button, which makes the
 * clicked row current before SetSecondValue writes to it.
 */
#include "f_tagoptions.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "d_substtags.h"
#include "tags/d_tagvalues.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Ends without a where clause so that RefreshSQL can append its own. TAG_VALUES is left-joined for
// the second value, so a row whose TAG_VALUEID2 is still null stays in the list with an empty
// VALUE2; an inner join would hide the very rows that need filling.
const QString kCompareSelect = QStringLiteral(
    "select I.ID, I.TAG_ID1, N1.NAME as NAME1, I.TAG_VALUEID1, V1.TAG_VALUE as VALUE1, I.TAG_ID2, "
    "N2.NAME as NAME2, "
    "I.TAG_VALUEID2, V2.TAG_VALUE as VALUE2 from TAG_SUBSTITEMS I join TAG_NAMES N1 on N1.ID = "
    "I.TAG_ID1 "
    "join TAG_VALUES V1 on V1.ID = I.TAG_VALUEID1 join TAG_NAMES N2 on N2.ID = I.TAG_ID2 "
    "left join TAG_VALUES V2 on V2.ID = I.TAG_VALUEID2");

}  // namespace

const TListWindowDecl& TfrmTagOptions::Decl() {
  // The id columns are declared but hidden: the update statement and the value picker work with
  // ids, while the user sees the joined names.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmTagOptions"),
      .DocumentType = 67,
      .Title = QStringLiteral("Налаштування додаткових параметрів товару"),
      .DataSets =
          {{.Name = QStringLiteral("fdsCompare"),
            .SelectSQL = kCompareSelect,
            .InsertSQL = QStringLiteral(
                "insert into TAG_SUBSTITEMS (ID, TAG_ID1, TAG_VALUEID1, TAG_ID2, TAG_VALUEID2) "
                "values (:ID, :TAG_ID1, :TAG_VALUEID1, :TAG_ID2, :TAG_VALUEID2)"),
            .UpdateSQL = QStringLiteral(
                "update TAG_SUBSTITEMS set TAG_ID1 = :TAG_ID1, TAG_VALUEID1 = :TAG_VALUEID1, "
                "TAG_ID2 = :TAG_ID2, TAG_VALUEID2 = :TAG_VALUEID2 where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from TAG_SUBSTITEMS where ID = :OLD_ID"),
            .RefreshSQL = kCompareSelect + QStringLiteral(" where I.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_TAG_SUBSTITEMS_ID")}},
      .Grids = {{.Name = QStringLiteral("edbCompare"),
                 .DataSet = QStringLiteral("fdsCompare"),
                 .Columns = {{.Field = "ID",
                              .Caption = "Ідентифікатор",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "TAG_ID1",
                              .Caption = "ІД параметра 1",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "NAME1", .Caption = "Параметр 1", .Width = 140},
                             {.Field = "TAG_VALUEID1",
                              .Caption = "ІД значення 1",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "VALUE1", .Caption = "Значення 1", .Width = 140},
                             {.Field = "TAG_ID2",
                              .Caption = "ІД параметра 2",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "NAME2", .Caption = "Параметр 2", .Width = 140},
                             {.Field = "TAG_VALUEID2",
                              .Caption = "ІД значення 2",
                              .DefaultVisible = false,
                              .Visible = false},
                             {.Field = "VALUE2", .Caption = "Значення 2", .Width = 140}}}}};
  return decl;
}

TfrmTagOptions::TfrmTagOptions(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsCompare = DeclaredDataSet(QStringLiteral("fdsCompare"));
  edbCompare = DeclaredGrid(QStringLiteral("edbCompare"));
  // The command ties the caption, the handler and the member that receives the button, so btnAdd
  // is null until AddCommandButtons has run.
  static const TCommand<TfrmTagOptions> kCommands[] = {
      {.Name = "btnAdd",
       .Caption = "+",
       .Click = &TfrmTagOptions::btnAddClick,
       .Button = &TfrmTagOptions::btnAdd},
  };
  AddCommandButtons<TfrmTagOptions>(this, ContentArea(), ContentArea()->layout(), kCommands);
}

void TfrmTagOptions::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // The button goes on the VALUE2 text column, although what gets stored is TAG_VALUEID2.
  if (TDBGridColumn* column = edbCompare->Column(QStringLiteral("VALUE2"))) {
    column->ButtonStyle = TColumnButton::Ellipsis;
    column->OnEditButtonClick = [this](TDBGridColumn&, int row) {
      // The click may come from a row that is not current. Both the TAG_ID2 read below and
      // SetSecondValue use the current row, so it is moved first.
      fdsCompare->SetRecNo(row);
      TdlgTagValues* dialog = dlgTagValues(Context());
      // The dialog is given the row's second tag, so the choice is made for TAG_ID2 and not for
      // TAG_ID1.
      dialog->SetTagID(fdsCompare->FieldValue(QStringLiteral("TAG_ID2")).toInt());
      if (dialog->ShowModal() == mrOk) SetSecondValue(dialog->ValueID());
    };
  }
}

void TfrmTagOptions::SetSecondValue(int valueId) {
  // An id of 0 or less is ignored, so this method can set or replace a second value but cannot
  // clear one.
  if (!fdsCompare->Active() || fdsCompare->RecNo() < 0 || valueId <= 0) return;
  fdsCompare->Edit();
  fdsCompare->SetFieldValue(QStringLiteral("TAG_VALUEID2"), valueId);
  fdsCompare->Post();
}

void TfrmTagOptions::btnAddClick() {
  TdlgSubstTags* dialog = SingleDialog<TdlgSubstTags>(Context());
  // Nothing is written on cancel or when either tag is missing: Tag1 = 5 with Tag2 = 0 ends here.
  if (dialog->ShowModal() != mrOk || dialog->Tag1() <= 0 || dialog->Tag2() <= 0) return;
  // The pair goes in before the procedure runs. If the insert fails, the handler shows the error
  // and leaves without starting the procedure.
  const TFbExecResult pair = Context().Database->Execute(
      QStringLiteral("insert into TAG_SUBSTITUTES (TAG1_ID, TAG2_ID) values (:TAG1, :TAG2)"),
      {{QStringLiteral("TAG1"), dialog->Tag1()}, {QStringLiteral("TAG2"), dialog->Tag2()}});
  if (!pair.Ok()) {
    ShowError(QStringLiteral("Співставлення цих параметрів не додано: ") + pair.UserMessage(),
              this);
    return;
  }
  // The procedure gets no parameters; it is not told which pair was just added.
  const TFbExecResult rows =
      Context().Database->Execute(QStringLiteral("execute procedure REFRESH_TAGSUBSTITEMS"));
  // A failure here does not return: the pair has already been inserted, so the grid is still
  // reread to show what the database holds now.
  if (!rows.Ok()) ShowError(rows.UserMessage(), this);
  fdsCompare->FullRefresh();
}
