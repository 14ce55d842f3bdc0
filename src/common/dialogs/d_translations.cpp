/*
 * Edits the translation rows of one field through a single dataset that feeds a read-only grid and
 * two edit controls. Choosing a grid row moves the dataset and copies that row into the controls;
 * typing puts the dataset into editing; saving copies the controls back and posts. The dataset's
 * state (Browse, Edit or Insert) decides what each handler may do, and FShowing tells text set by
 * code from text typed by the user. The entity type and field name must be set before the id,
 * because setting the id runs the query.
 */
#include "dialogs/d_translations.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "registry/u_windowhost.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "widgets/u_messages.h"

namespace {
// An emptied control is stored as NULL rather than as an empty string. Nothing is trimmed here, so
// a text of one space stays as it is.
QVariant TranslationOrNull(const QString& text) {
  return text.isEmpty() ? QVariant() : QVariant(text);
}
}  // namespace

TdlgTranslations::TdlgTranslations(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgTranslations"));
  setWindowTitle(QStringLiteral("Переклади"));
  fdsTranslations = new TFbDataSet(Context().Database, this);
  fdsTranslations->setObjectName(QStringLiteral("fdsTranslations"));
  fdsTranslations->SetSelectSQL(QStringLiteral(
      "select ID, ENTITY_TYPE, ENTITY_ID, FIELD_NAME, LANG, TRANSLATED from CR_TRANSLATIONS "
      "where ENTITY_TYPE = :ENTITY_TYPE and ENTITY_ID = :ENTITY_ID and FIELD_NAME = :FIELD_NAME "
      "order by LANG"));
  fdsTranslations->SetInsertSQL(QStringLiteral(
      "insert into CR_TRANSLATIONS (ID, ENTITY_TYPE, ENTITY_ID, FIELD_NAME, LANG, TRANSLATED) "
      "values (:ID, :ENTITY_TYPE, :ENTITY_ID, :FIELD_NAME, :LANG, :TRANSLATED)"));
  // Only the language and the text can be updated: the three columns that tie a row to its entity
  // are written by the insert alone.
  fdsTranslations->SetUpdateSQL(QStringLiteral(
      "update CR_TRANSLATIONS set LANG = :LANG, TRANSLATED = :TRANSLATED where ID = :OLD_ID"));
  fdsTranslations->SetDeleteSQL(QStringLiteral("delete from CR_TRANSLATIONS where ID = :OLD_ID"));
  fdsTranslations->SetKeyField(QStringLiteral("ID"));
  fdsTranslations->SetGenerator(QStringLiteral("GEN_CR_TRANSLATIONS_ID"),
                                TFbKeyTaking::OnNewRecord);
  // The controls do not supply the owner columns, so a new row gets them here, just before
  // posting. The select filters by the same three values, so a row without them would be missing
  // when the list is reopened. A row in Edit keeps the ones it has.
  fdsTranslations->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.State() == TFbDataSetState::Insert) {
      ds.SetFieldValue(QStringLiteral("ENTITY_TYPE"), FEntityType);
      ds.SetFieldValue(QStringLiteral("ENTITY_ID"), FEntityID);
      ds.SetFieldValue(QStringLiteral("FIELD_NAME"), FFieldName);
    }
  });
  grdTranslations = new TDBGrid(ClientArea());
  grdTranslations->setObjectName(QStringLiteral("grdTranslations"));
  SetFormFlag(grdTranslations,
              TFormFlag::KeepsDeclaredLayout);  // choosing a row edits it; it does not confirm
  grdTranslations->SetModel(new TFbDataSetModel(fdsTranslations, this));
  grdTranslations->AddColumn(QStringLiteral("LANG"), QStringLiteral("Мова"), 60);
  grdTranslations->AddColumn(QStringLiteral("TRANSLATED"), QStringLiteral("Переклад"), 280);
  grdTranslations->SetReadOnly(true);
  cmbLang = new QComboBox(ClientArea());
  cmbLang->setObjectName(QStringLiteral("cmbLang"));
  // A language outside this list can be typed, as btnSaveClick takes the text and not the index.
  cmbLang->setEditable(true);
  cmbLang->addItems({"uk", "ru", "en", "pl", "de", "fr", "cs", "ro", "hu", "sk"});
  // Adding items to an empty combo box selects the first one, so without this the field would
  // start with "uk".
  cmbLang->setCurrentIndex(-1);
  edeTranslated = new QLineEdit(ClientArea());
  edeTranslated->setObjectName(QStringLiteral("edeTranslated"));
  edeTranslated->setMaxLength(256);
  btnSave = new QPushButton(QStringLiteral("Зберегти"), ClientArea());
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setAutoDefault(false);
  btnDelete = new QPushButton(QStringLiteral("Видалити"), ClientArea());
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnDelete->setAutoDefault(false);
  auto* edits = new QFormLayout;
  edits->addRow(QStringLiteral("Мова:"), cmbLang);
  edits->addRow(QStringLiteral("Переклад:"), edeTranslated);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSave);
  buttons->addWidget(btnDelete);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grdTranslations, 1);
  layout->addLayout(edits);
  layout->addLayout(buttons);
  resize(420, 360);
  // The grid moves the dataset in Browse only. Clicking another row during an edit or insert
  // therefore leaves the dataset on the unsaved row and the typed text in the controls.
  connect(grdTranslations, &TDBGrid::CurrentRowChanged, this, [this](int row) {
    if (row >= 0 && row < fdsTranslations->RecordCount() &&
        fdsTranslations->State() == TFbDataSetState::Browse) {
      fdsTranslations->SetRecNo(row);
      ShowCurrent();
    }
  });
  // editTextChanged is also emitted when code sets the text, while textEdited below reports the
  // user's typing alone. This is why EditCurrent has to check FShowing.
  connect(cmbLang, &QComboBox::editTextChanged, this, [this] { EditCurrent(); });
  connect(edeTranslated, &QLineEdit::textEdited, this, [this] { EditCurrent(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
}

// An unposted row is cancelled before closing, so unsaved input is lost here. The list is read
// again even when the id has not changed.
void TdlgTranslations::SetEntityID(int id) {
  FEntityID = id;
  if (fdsTranslations->Active()) {
    if (fdsTranslations->State() != TFbDataSetState::Browse) fdsTranslations->Cancel();
    fdsTranslations->Close();
  }
  fdsTranslations->SetParam(QStringLiteral("ENTITY_TYPE"), FEntityType);
  fdsTranslations->SetParam(QStringLiteral("ENTITY_ID"), FEntityID);
  fdsTranslations->SetParam(QStringLiteral("FIELD_NAME"), FFieldName);
  fdsTranslations->Open();
  fdsTranslations->FetchAll();
  ShowCurrent();
  ReloadFormSettings();
}

void TdlgTranslations::SetOriginalValue(const QString& text) {
  FOriginalValue = text;
  setWindowTitle(QStringLiteral("Переклади: ") + text);
}

// The base call comes first; in the other order the stored title would replace the caption.
void TdlgTranslations::FormShow() {
  TfrmParentDlg::FormShow();
  // The stored title names the dialog; the caption names the text being translated.
  setWindowTitle(QStringLiteral("Переклади: ") + FOriginalValue);
}

// Copies the current row into the controls, or empties them when there is no row or a new one is
// being inserted. FShowing is raised for the whole copy: otherwise setEditText would reach
// EditCurrent and put a row that was merely looked at into editing.
void TdlgTranslations::ShowCurrent() {
  FShowing = true;
  const bool row = fdsTranslations->Active() && !fdsTranslations->IsEmpty() &&
                   fdsTranslations->State() != TFbDataSetState::Insert;
  cmbLang->setEditText(row ? fdsTranslations->FieldValue(QStringLiteral("LANG")).toString()
                           : QString());
  edeTranslated->setText(row ? fdsTranslations->FieldValue(QStringLiteral("TRANSLATED")).toString()
                             : QString());
  FShowing = false;
}

// The first keystroke moves the dataset from Browse to Edit; later ones find it there already. The
// typed text stays in the controls until btnSaveClick copies it into the row. On an empty list
// typing starts nothing.
void TdlgTranslations::EditCurrent() {
  // Typing into the controls edits the current row, as data-aware controls do.
  if (FShowing || !fdsTranslations->Active() || fdsTranslations->IsEmpty()) return;
  if (fdsTranslations->State() == TFbDataSetState::Browse) fdsTranslations->Edit();
}

// A changed row is already in Edit, so one click stores it. A new one takes two: on an empty list,
// typing "en" and "Milk" and clicking once appends a row and moves the focus to the language; the
// second click fills that row from the controls and posts it.
void TdlgTranslations::btnSaveClick() {
  if (!fdsTranslations->Active()) return;
  const TFbDataSetState state = fdsTranslations->State();
  if (state == TFbDataSetState::Edit || state == TFbDataSetState::Insert) {
    fdsTranslations->SetFieldValue(QStringLiteral("LANG"),
                                   TranslationOrNull(cmbLang->currentText().trimmed()));
    fdsTranslations->SetFieldValue(QStringLiteral("TRANSLATED"),
                                   TranslationOrNull(edeTranslated->text()));
    fdsTranslations->Post();  // committed by the dataset; a refusal stays in editing
    return;
  }
  // What the user typed before starting the row stays in the controls for this row.
  fdsTranslations->Append();
  cmbLang->setFocus();
}

// A row still being inserted is not stored yet, so there is nothing to delete. The question names
// the language held by the dataset, not one typed over it but not saved.
void TdlgTranslations::btnDeleteClick() {
  if (!fdsTranslations->Active() || fdsTranslations->IsEmpty() ||
      fdsTranslations->State() == TFbDataSetState::Insert)
    return;
  const QString lang = fdsTranslations->FieldValue(QStringLiteral("LANG")).toString();
  if (!AskYesNo(QStringLiteral("Видалити переклад для мови \"%1\"?").arg(lang), this)) return;
  fdsTranslations->Delete();
  // Shows the row that became current, or clears the controls when the last one is gone.
  ShowCurrent();
}

TdlgTranslations* dlgTranslations(const TWindowContext& context) {
  return SingleDialog<TdlgTranslations>(context);
}
