/*
 * Builds two dialogs around a list of tickable report names and turns the ticks into results for
 * the caller. The export dialog is filled from outside through SetReportList and answers with
 * positions or names, next to a folder that must be chosen before OK goes through. The composite
 * dialog reads its own list from the database on each showing, keeps an id text for every row, and
 * copies the texts of the ticked rows out on OK.
 */
#include "d_reportfiles.h"

#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

QListWidget* MakeCheckList(QWidget* parent, const QString& name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  return list;
}

// Constructing the item with the list as its parent appends it, so calls add rows in order.
// Setting a check state is what makes Qt draw the box, and the user-checkable flag lets a click
// change it.
void AddUnticked(QListWidget* list, const QString& text) {
  auto* item = new QListWidgetItem(text, list);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
  item->setCheckState(Qt::Unchecked);
}

// The dialogs' command rows show their hints as text.
constexpr TCommandLook kTextLook{.Style = Qt::ToolButtonTextOnly};

}  // namespace

TdlgExportReports::TdlgExportReports(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgExportReports"));
  setWindowTitle(QStringLiteral("Експорт звітів"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  clbReportList = MakeCheckList(ClientArea(), QStringLiteral("clbReportList"));
  layout->addWidget(clbReportList, 1);
  auto* buttons = new QHBoxLayout;
  static const TCommand<TdlgExportReports> kCommands[] = {
      {.Name = "btnSelDir",
       .Hint = "Вибрати каталог",
       .Click = &TdlgExportReports::btnSelDirClick,
       .Button = &TdlgExportReports::btnSelDir},
      {.Name = "btnSelectAll",
       .Hint = "Вибрати всі звіти",
       .Click = &TdlgExportReports::btnSelectAllClick,
       .Button = &TdlgExportReports::btnSelectAll},
  };
  AddCommandButtons<TdlgExportReports>(this, ClientArea(), buttons, kCommands, kTextLook);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  resize(420, 460);
}

void TdlgExportReports::SetReportList(const QStringList& names) {
  clbReportList->clear();
  for (const QString& name : names) AddUnticked(clbReportList, name);
}

// Positions count from zero in list order: with the first and third of three entries ticked the
// result is 0, 2. SetReportList adds one row per name, so a position also indexes the list given
// there, even when two names are equal.
QList<int> TdlgExportReports::SelectedIndexes() const {
  QList<int> out;
  for (int i = 0; i < clbReportList->count(); ++i)
    if (clbReportList->item(i)->checkState() == Qt::Checked) out << i;
  return out;
}

// Goes through SelectedIndexes, so the names match its positions one for one.
QStringList TdlgExportReports::SelectedRepList() const {
  QStringList out;
  for (int i : SelectedIndexes()) out << clbReportList->item(i)->text();
  return out;
}

void TdlgExportReports::btnSelDirClick() {
  const QString dir = ChooseDirectory(QStringLiteral("Вибрати каталог"), ExportDir, this);
  // An empty answer leaves the earlier folder in place; the current folder is also passed to the
  // chooser.
  if (!dir.isEmpty()) ExportDir = dir;
}

void TdlgExportReports::btnSelectAllClick() {
  for (int i = 0; i < clbReportList->count(); ++i)
    clbReportList->item(i)->setCheckState(Qt::Checked);
}

void TdlgExportReports::btnOKClick() {
  if (ExportDir.isEmpty()) {
    ShowWarning(QStringLiteral("Виберіть каталог, куди експортувати шаблони."), this);
    // Returning before the base handler means that OK is not carried out and the ticks stay as
    // they are.
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgComposite::TdlgComposite(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgComposite"));
  setWindowTitle(QStringLiteral("Композитний звіт"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label =
      new QLabel(QStringLiteral("Виділіть звіти, котрі ви хочете роздрукувати"), ClientArea());
  label->setObjectName(QStringLiteral("lblHint"));
  layout->addWidget(label);
  clbReports = MakeCheckList(ClientArea(), QStringLiteral("clbReports"));
  layout->addWidget(clbReports, 1);
  // Saving and deleting selections as templates are not offered yet: shown disabled.
  auto* buttons = new QHBoxLayout;
  static const TCommand<TdlgComposite> kCommands[] = {
      {.Name = "btnSaveTemplate", .Hint = "Зберегти виділені звіти як шаблон"},
      {.Name = "btnDeleteTemplate", .Hint = "Видалити поточний шаблон"},
  };
  AddCommandButtons<TdlgComposite>(this, ClientArea(), buttons, kCommands, kTextLook);
  // The buttons are looked up by their command names, so this loop has to come after
  // AddCommandButtons has created them. Neither command has a Click handler or a button field.
  for (const TCommand<TdlgComposite>& c : kCommands)
    ClientArea()->findChild<QToolButton*>(QLatin1String(c.Name))->setEnabled(false);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  resize(420, 460);
}

void TdlgComposite::FormShow() {
  TfrmParentDlg::FormShow();
  clbReports->clear();
  // Cleared together with the list, because row i of the list and IDs[i] must describe the same
  // report; the loop below adds to both in the same pass.
  IDs.clear();
  const TWindowContext& context = Context();
  TFbQuery q(context.Database, context.Read);
  q.SetSQL(QStringLiteral("select D_ID, R_ID, R_NAME from SELECT_REPORTLIST(null) order by D_ID"));
  q.ExecQuery();
  while (!q.Eof()) {
    AddUnticked(clbReports, q.Value("R_NAME").toString());
    // A row with D_ID 3 and R_ID 7 becomes "3=7".
    IDs << QStringLiteral("%1=%2").arg(q.Value("D_ID").toInt()).arg(q.Value("R_ID").toInt());
    q.Next();
  }
  q.Close();
}

void TdlgComposite::btnOKClick() {
  // Emptied first, so a second OK on the same dialog object does not add to the earlier choice. If
  // rows 0 and 2 are ticked, Composites receives IDs[0] and IDs[2].
  Composites.clear();
  for (int i = 0; i < clbReports->count() && i < IDs.size(); ++i)
    if (clbReports->item(i)->checkState() == Qt::Checked) Composites << IDs[i];
  TfrmParentDlg::btnOKClick();
}
