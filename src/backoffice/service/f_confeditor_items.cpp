// The configuration editor's commands that add and change blocks: new profiles and layer
// blocks, cloning a profile and turning an old host block into a profile.
#include <QTreeWidget>

#include "d_newconfigitem.h"
#include "f_confeditor.h"
#include "u_codeeditor.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_pellixprovision.h"
#include "u_servicesql.h"
#include "widgets/u_messages.h"

namespace {

// A YAML document with its start and end markers and no content, for blocks that have nothing to
// copy from.
const QString kEmptyDocument = QStringLiteral("---\r\n...");

// Carries a message ready for the user, as UTF-8. Being a std::exception, it lands in the same
// handlers as the database errors of the callers.
class EProfileExists : public std::runtime_error {
 public:
  explicit EProfileExists(const QString& name)
      : std::runtime_error(QStringLiteral("Профіль \"%1\" вже існує.").arg(name).toStdString()) {}
};

// An absent name or parameter is stored as NULL and not as an empty string. The duplicate check in
// btnNewHostClick turns NULL back into '' with coalesce, because in SQL a comparison with NULL is
// never true and such duplicates would be missed.
QVariant NullWhenEmpty(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

// Looks among profiles only; a block of another type may bear the same name.
bool TfrmConfEditor::ProfileExists(const QString& name) {
  return !ReadRows(
              Context(),
              QStringLiteral(
                  "select ID from S_BLOCKYAML where BLOCK_TYPE = 'profile' and BLOCK_NAME = :NAME"),
              {{"NAME", name}})
              .isEmpty();
}

// The name is checked before the insert, and the tree is rebuilt only when both went through, so a
// failure leaves the tree and the selection as they were. After success the first profile is
// selected, not necessarily the new one, and item pointers taken earlier are invalid.
void TfrmConfEditor::CreateProfile(const QString& name, const QString& content) {
  if (ProfileExists(name)) throw EProfileExists(name);
  ExecCommitted(
      Context(),
      QStringLiteral("insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_CONTENT) "
                     "values (gen_id(GEN_S_BLOCKYAML_ID, 1), 'profile', :NAME, :CONTENT)"),
      {{"NAME", name}, {"CONTENT", content}});
  BuildTree();
}

void TfrmConfEditor::btnNewHostClick() {
  QTreeWidgetItem* node = trvConfig->currentItem();
  bool underProfiles = false;
  // Climbs from the current node to its root, so both a profile and the profiles root itself lead
  // to a new profile. Elsewhere, or with nothing selected, the dialog for a layer block opens.
  for (QTreeWidgetItem* n = node; n; n = n->parent())
    if (n == FProfilesRoot) underProfiles = true;
  if (underProfiles) {
    const std::optional<QString> typed =
        InputText(QStringLiteral("Новий профіль"), QStringLiteral("Назва профілю:"), {}, this);
    // A cancelled dialog and a name of blanks both end as an empty string, and the command stops
    // without a message.
    const QString name = typed ? typed->trimmed() : QString();
    if (name.isEmpty()) return;
    const QList<QVariantMap> standard =
        ReadRows(Context(), QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE "
                                           "= 'profile' and BLOCK_NAME = 'default'"));
    QString content =
        standard.isEmpty() ? QString() : standard.first().value("BLOCK_CONTENT").toString();
    // A new profile starts as a copy of the standard one. If that row is missing, or its content
    // is NULL or only blanks, the empty document is used.
    if (content.trimmed().isEmpty()) content = kEmptyDocument;
    try {
      CreateProfile(name, content);
    } catch (const std::exception& e) {
      ShowError(QStringLiteral("Не вдалося створити профіль: ") + ErrorForUser(e), this);
    }
    return;
  }
  auto* dialog = CreateForm<TdlgNewConfigItem>(Context());
  const int result = dialog->ShowModal();
  // The fields are read before the dialog is deleted, and the result is tested after, so a
  // cancelled dialog is freed too.
  const QString type = dialog->ConfType();
  const QString name = dialog->ConfName();
  const QString param = dialog->ConfParam();
  delete dialog;
  if (result != mrOk) return;
  // The database keeps one block per type, name and parameter.
  if (!ReadRows(Context(),
                QStringLiteral("select ID from S_BLOCKYAML where BLOCK_TYPE = :TYPE and "
                               "coalesce(BLOCK_NAME, '') = :NAME and "
                               "coalesce(BLOCK_PARAM, '') = :PARAM"),
                {{"TYPE", type}, {"NAME", name}, {"PARAM", param}})
           .isEmpty()) {
    ShowWarning(QStringLiteral("Такий блок уже є."), this);
    return;
  }
  try {
    ExecCommitted(
        Context(),
        QStringLiteral(
            "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
            "values (gen_id(GEN_S_BLOCKYAML_ID, 1), :TYPE, :NAME, :PARAM, :CONTENT)"),
        {{"TYPE", type},
         {"NAME", NullWhenEmpty(name)},
         {"PARAM", NullWhenEmpty(param)},
         {"CONTENT", kEmptyDocument}});
  } catch (const std::exception& e) {
    ShowError(QStringLiteral("Не вдалося створити блок: ") + ErrorForUser(e), this);
    return;
  }
  // Both failure paths return earlier, so the editor's text is replaced only when a block was
  // added.
  BuildTree();
}

void TfrmConfEditor::btnCloneProfileClick() {
  const TConfigItem* item = SelectedItem();
  if (!item || item->ItemType != QLatin1String("profile") ||
      item->ItemName.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
    ShowInformation(QStringLiteral("Оберіть профіль для клонування."), this);
    return;
  }
  // Kept as a number because CreateProfile rebuilds the tree, which destroys the node that item
  // points into.
  const int id = item->ItemID;
  const std::optional<QString> typed = InputText(QStringLiteral("Клонувати профіль"),
                                                 QStringLiteral("Назва нового профілю:"), {}, this);
  const QString name = typed ? typed->trimmed() : QString();
  if (name.isEmpty()) return;
  try {
    // The copy is made from the stored content, so edits not yet saved in the editor are not in
    // the clone. The content is passed on unparsed.
    const QList<QVariantMap> rows =
        ReadRows(Context(), QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where ID = :ID"),
                 {{"ID", id}});
    CreateProfile(name,
                  rows.isEmpty() ? kEmptyDocument : rows.first().value("BLOCK_CONTENT").toString());
  } catch (const std::exception& e) {
    ShowError(QStringLiteral("Не вдалося клонувати профіль: ") + ErrorForUser(e), this);
  }
}

void TfrmConfEditor::btnConvertClick() {
  const TConfigItem* item = SelectedItem();
  if (!item || item->ItemType != QLatin1String("host")) return;
  // Copied, since the item's name and ID are needed after the input dialog has been open.
  const TConfigItem host = *item;
  const std::optional<QString> typed = InputText(QStringLiteral("Перетворити на профіль"),
                                                 QStringLiteral("Назва профілю:"), {}, this);
  const QString name = typed ? typed->trimmed() : QString();
  if (name.isEmpty()) return;
  try {
    // Checked before the transaction scope begins, so a taken name ends the command with no update
    // run.
    if (ProfileExists(name)) {
      ShowWarning(QStringLiteral("Профіль \"%1\" вже існує.").arg(name), this);
      return;
    }
    // The host's row and its cash-desk user blocks change together or not at all.
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    // The same row becomes the profile: its ID and content stay, only type and name change.
    q.SetSQL(QStringLiteral(
        "update S_BLOCKYAML set BLOCK_TYPE = 'profile', BLOCK_NAME = :NAME where ID = :ID"));
    q.SetParams({{"NAME", name}, {"ID", host.ItemID}});
    q.ExecQuery();
    // User blocks tied to the host by its name must follow it. With host "DESK1" turned into
    // profile "shop", a block whose parameter is "DESK1" gets "shop"; left alone, it would still
    // name a host block that is gone. Matching no row is not an error.
    q.SetSQL(QStringLiteral(
        "update S_BLOCKYAML set BLOCK_PARAM = :NAME "
        "where BLOCK_TYPE = 'app_vimo' and BLOCK_NAME = 'user' and BLOCK_PARAM = :HOST"));
    q.SetParams({{"NAME", name}, {"HOST", host.ItemName}});
    q.ExecQuery();
    q.Close();
    scope.Commit();
  } catch (const std::exception& e) {
    ShowError(QStringLiteral("Не вдалося перетворити хост на профіль: ") + ErrorForUser(e), this);
    return;
  }
  ShowInformation(
      QStringLiteral(
          "Хост перетворено на профіль \"%1\".\n"
          "Не забудьте вказати назву профілю у конфігурації відповідного робочого місця.")
          .arg(name),
      this);
  // Needed because the converted block now belongs under the profiles, while its old node still
  // holds type "host".
  BuildTree();
}

void TfrmConfEditor::btnActivatePellixClick() {
  const TConfigItem* item = SelectedItem();
  // With no current node the command ends silently; a root node goes on to the message below.
  if (!trvConfig->currentItem()) return;
  const bool profile = item && item->ItemType == QLatin1String("profile");
  if (!item || !(profile || item->ItemType == QLatin1String("host")) ||
      item->ItemName.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
    ShowInformation(
        QStringLiteral(
            "Оберіть профіль або конфігурацію хоста (не \"default\") для активації Пелікса."),
        this);
    return;
  }
  // Works from the text in the editor, including edits not yet saved, and not from the stored
  // block. A name is passed only for a profile; for a host it is left empty.
  const TProvisionOutcome outcome =
      ProvisionPellix(Context(), edtConfig->toPlainText(), profile ? item->ItemName : QString());
  switch (outcome.Result) {
    case TProvisionResult::Done:
    case TProvisionResult::AlreadyAvailable:
      ShowInformation(outcome.Message, this);
      break;
    case TProvisionResult::Partial:
      ShowWarning(outcome.Message, this);
      break;
    // Any result not listed above is shown as an error, so a value added to the enumeration later
    // lands here until it gets its own case.
    default:
      ShowError(outcome.Message, this);
      break;
  }
}
