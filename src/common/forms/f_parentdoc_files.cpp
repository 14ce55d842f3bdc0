// JSON document files, import through the document-import service and the import
// configuration editor of the document window base.
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <cmath>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "core/u_yamlparser.h"
#include "docfiles/u_documentfile.h"
#include "docfiles/u_documentimport.h"
#include "forms/f_parentdoc.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "widgets/u_messages.h"
#include "widgets/u_progresspanel.h"

namespace {

const QString kNoCagent = QStringLiteral("Потрібно вибрати контрагента для роботи з документом.");

// The selected counterparty row's ID; -1 without a row.
int SelectedCagentID(TFbDataSet* contragents) {
  // A closed or empty list and a null ID all come back as -1. Callers draw the line differently:
  // loading, importing and editing the settings refuse values below 0, while SaveDocument wants an
  // ID above 0 before it reads NAME.
  if (!contragents || !contragents->Active() || contragents->IsEmpty()) return -1;
  const QVariant id = contragents->FieldValue(QStringLiteral("ID"));
  return id.isNull() ? -1 : id.toInt();
}

// The order of the list is the order of preference: the first column the data set has wins. An
// empty string means it has none of them, and callers must test for that before reading a field.
QString FirstColumnOf(TFbDataSet* dataSet, std::initializer_list<const char*> columns) {
  for (const char* c : columns)
    if (dataSet->HasField(QString::fromLatin1(c))) return QString::fromLatin1(c);
  return {};
}

// Windows whose import is running: a second one waits for the first to end.
QSet<const QObject*>& RunningImports() {
  // Keyed by window, so two different windows may import at the same time. The addresses are
  // compared and not followed, which lets an entry be removed even after its window is gone.
  static QSet<const QObject*> running;
  return running;
}

// Holds a window open while its import polls: a close request cancels the polling and is
// repeated once the import has ended, so nothing of the window is used after it is gone.
class TImportCloseGuard : public QObject {
 public:
  // The guard is a child of the window and goes with it, so whoever deletes it earlier must first
  // make sure the window still exists.
  TImportCloseGuard(QWidget* window, TDocumentImport* import) : QObject(window), FImport(import) {
    window->installEventFilter(this);
  }
  // Read by RunImport through a reference while it works, and by the release step in
  // ImportDocument to decide whether the close has to be repeated.
  bool CloseRequested = false;

 protected:
  // Returning true keeps the close event from the window, and ignore() makes its close() report a
  // refusal. A surrounding QMdiSubWindow then stays open too, because it asks its inner widget
  // first.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      event->ignore();
      CloseRequested = true;
      if (FImport) FImport->Cancel();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // Turns null when the import object is destroyed, so a late close request does not call Cancel()
  // on a dead object.
  QPointer<TDocumentImport> FImport;
};

}  // namespace

// ---- JSON document file -------------------------------------------------------------------------

void TfrmParentDoc::SaveDocument(const QString& fileName) {
  TWindowHost* main = &RequireHost();
  TDocumentFile file;
  file.DocumentType = DocumentType();
  file.AppVersion = ProgramFileVersion();
  file.DatabaseID = main ? main->Session().DatabaseUUID() : QString();
  // Without a selected counterparty the name in the file stays at its default; saving, unlike
  // loading, goes on without one.
  if (SelectedCagentID(fdsContragents) > 0)
    file.ContragentName = fdsContragents->FieldValue(QStringLiteral("NAME")).toString();
  if (const QString c = HdrFirst({THdrCol::DOC_NUMBER, THdrCol::NUMBER}); !c.isEmpty())
    file.DocNumber = fdsHeaders->FieldValue(c).toString();
  // The file carries DOC_DATE, but LoadDocument prefers to put it into EXT_DATE, so the date of
  // the sending side becomes the external date of the receiving one.
  if (HdrHas(THdrCol::DOC_DATE)) file.DocDate = HdrValue(THdrCol::DOC_DATE).toDate();
  if (const QString c = HdrFirst({THdrCol::DOC_NOTE, THdrCol::NOTE}); !c.isEmpty())
    file.Note = fdsHeaders->FieldValue(c).toString();
  if (fdsContents->Active()) {
    // The loop below moves the data set's own cursor to read the rows, so the current line is
    // remembered here and selected again afterwards.
    const int position = fdsContents->RecNo();
    // RecordCount() bounds the loop, so the remaining lines have to be fetched before it starts or
    // the file would be cut short.
    fdsContents->FetchAll();
    for (int row = 0; row < fdsContents->RecordCount(); ++row) {
      fdsContents->SetRecNo(row);
      TDocumentItem item;
      item.FillFromRow(*fdsContents);
      file.Items.append(item);
    }
    // On an empty document the remembered position fits no row, and the cursor is left alone.
    if (position >= 0 && position < fdsContents->RecordCount()) fdsContents->SetRecNo(position);
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(). If opening, writing
  // or committing fails, a file already stored under this name keeps its old content.
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly) || out.write(EncodeDocumentFile(file)) < 0 || !out.commit()) {
    LogLine(
        llError,
        QStringLiteral("Document file %1 cannot be written: %2").arg(fileName, out.errorString()));
    ShowError(QStringLiteral("Не вдалося записати файл ") + fileName + QStringLiteral(": ") +
                  out.errorString(),
              this);
    return;
  }
  LogLine(llInfo, QStringLiteral("Document %1 saved to %2 (%3 lines)")
                      .arg(DocumentID())
                      .arg(fileName)
                      .arg(file.Items.size()));
}

void TfrmParentDoc::LoadDocument(const QString& fileName) {
  // The check comes before the file is read, so without a counterparty neither a header nor a line
  // is created.
  if (SelectedCagentID(fdsContragents) < 0) {
    ShowWarning(kNoCagent, this);
    return;
  }
  TDocumentFile file;
  {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
      LogLine(
          llError,
          QStringLiteral("Document file %1 cannot be opened: %2").arg(fileName, in.errorString()));
      ShowError(QStringLiteral("Не вдається прочитати файл ") + fileName, this);
      return;
    }
    try {
      // Decoding is finished before the header is appended below, so an unreadable file leaves no
      // empty document behind.
      file = DecodeDocumentFile(in.readAll(), fileName);
    } catch (const EDocumentFileError& e) {
      // The user learns that the file was not taken, not only the log.
      LogLine(llError, e.LogText);
      ShowError(e.Message, this);
      return;
    }
  }
  TWindowHost* main = &RequireHost();
  // Goods ids name goods only in the database that wrote them; elsewhere the code decides.
  const bool sameDatabase =
      main && !file.DatabaseID.isEmpty() && file.DatabaseID == main->Session().DatabaseUUID();

  // The header is posted once as a new row, then edited and posted again with the values from the
  // file. The lines are synchronised after that, when the header they belong to is stored.
  fdsHeaders->Append();
  PostPending(fdsHeaders);
  fdsHeaders->Edit();
  // Number, date and note are optional in the file. One that is absent, or for which the journal
  // has no column, leaves the header as the first post made it.
  if (file.DocNumber)
    if (const QString c = HdrFirst({THdrCol::DOC_NUMBER, THdrCol::NUMBER}); !c.isEmpty())
      fdsHeaders->SetFieldValue(c, *file.DocNumber);
  // EXT_DATE is preferred to DOC_DATE here. In a journal with both columns the document's own date
  // is not touched.
  if (file.DocDate && file.DocDate->isValid())
    if (const QString c = HdrFirst({THdrCol::EXT_DATE, THdrCol::DOC_DATE}); !c.isEmpty())
      fdsHeaders->SetFieldValue(c, *file.DocDate);
  if (file.Note)
    if (const QString c = HdrFirst({THdrCol::DOC_NOTE, THdrCol::NOTE}); !c.isEmpty())
      fdsHeaders->SetFieldValue(c, *file.Note);
  PostPending(fdsHeaders);
  // Points the lines at the new header; the items below are appended to this set.
  fdsContents->SyncWithMaster();

  // While this is set, ContentsFieldChange returns at once and typed codes start no scan. Without
  // it, filling a line could raise the large-number question or post the line half filled.
  IgnorePostChanges = true;
  // Resets the flag on leaving the method, also when an exception other than EFbError escapes the
  // loop. Left set, it would keep the change check off for later manual edits.
  struct TClearFlag {
    bool& Flag;
    ~TClearFlag() { Flag = false; }
  } clear{IgnorePostChanges};
  ShowProgressPanel(QStringLiteral("Завантаження документу \"") + QFileInfo(fileName).fileName() +
                        QStringLiteral("\"..."),
                    false, true);
  TProgressPanel* panel = ProgressPanel();
  int remarks = 0;
  // The column names are settled once for the whole file. An empty name, when the journal has
  // neither column, makes compare() skip that price.
  const QString incColumn = FirstColumnOf(fdsContents, {"INC_PRICE", "PRICE"});
  const QString sllColumn = FirstColumnOf(fdsContents, {"SLL_PRICE", "SELL_PRICE"});
  const qsizetype count = file.Items.size();
  for (qsizetype i = 0; i < count; ++i) {
    const TDocumentItem& item = file.Items[i];
    // The ID is used in two cases: the file comes from this database, or it names no database and
    // this item has no code, so the ID is all there is. An item with a code from an unnamed
    // database goes by its code.
    const bool useId = sameDatabase || (file.DatabaseID.isEmpty() && item.TovarCode.isEmpty());
    try {
      // Has to come before the comparisons, which read the prices back from the line just
      // appended.
      item.AppendTo(*fdsContents, useId);
      // Reports a difference and changes nothing: the line keeps the stored price. One item can
      // add two remarks, one for the purchase price and one for the selling price.
      auto compare = [&](const QString& column, const TDecimal& filePrice, const char* format) {
        if (column.isEmpty()) return;
        const TDecimal stored = DecimalValue(fdsContents->FieldValue(column));
        if (DocumentPriceDiffers(filePrice, stored)) {
          // The format's "%.3f" places take the prices at three decimals, as printf would.
          QString text = QString::asprintf(
              QByteArray(format).replace("%.3f", "%s").constData(), qUtf8Printable(item.TovarName),
              qUtf8Printable(item.TovarCode), qUtf8Printable(filePrice.ToString(3)),
              qUtf8Printable(stored.ToString(3)));
          panel->AddListItem(text);
          ++remarks;
        }
      };
      compare(incColumn, item.TovarIncPrice,
              "[Увага] Різниця закупівельних цін при імпорті товару %s (%s): в документі %.3f, в "
              "базі даних %.3f");
      compare(sllColumn, item.TovarSllPrice,
              "[Увага] Різниця продажних цін при імпорті товару %s (%s): в документі %.3f, в базі "
              "даних %.3f");
    } catch (const EFbError& e) {
      // A line the database refuses is counted and listed, and the loop goes on with the next one.
      // The user sees the ForUser() text, the log gets the full message.
      const QString user = e.ForUser();
      panel->AddListItem(QStringLiteral("[Помилка] Імпорт товару %1 (%2): %3")
                             .arg(item.TovarName, item.TovarCode, user));
      LogLine(llError, QStringLiteral("Помилка імпорту товару %1 (%2): %3")
                           .arg(item.TovarName, item.TovarCode, e.Message()));
      ++remarks;
    }
    // Adding count / 2 rounds to the nearest percent: with 3 items the steps are 0, 101 / 3 = 33
    // and 201 / 3 = 67, and 100 is set after the loop. An empty file does not enter the loop, so
    // there is no division by zero.
    panel->SetProgress(static_cast<int>((i * 100 + count / 2) / count));
    // The loop runs in the GUI thread; without this the panel would not repaint until the last
    // item.
    QCoreApplication::processEvents();
  }
  panel->SetProgress(100);
  panel->SetTitle(
      remarks == 0 ? QStringLiteral("Документ оброблено без помилок.")
                   : QStringLiteral("Документ оброблено. Зафіксовано зауважень: %1.").arg(remarks));
}

// ---- import through the document-import service ----------------------------------------------

void TfrmParentDoc::ImportDocument() {
  // Needed because the window keeps handling events while an import polls, so the command can
  // arrive again before the first call has returned.
  if (RunningImports().contains(this)) {
    ShowInformation(QStringLiteral("Імпорт документу вже виконується."), this);
    return;
  }
  TWindowHost* main = &RequireHost();
  // Without host settings an empty node stands in, and the lookup below falls back to false: the
  // service counts as not configured.
  const TSettingsNode host =
      main && main->HostSettings() ? main->HostSettings()->Root() : TSettingsNode();
  if (!host.GetBoolByPath(QStringLiteral("nimbrel.enabled"), false)) {
    ShowWarning(QStringLiteral("Службу Nimbrel не налаштовано для хоста %1.")
                    .arg(main ? main->Session().ClientIPAddress() : QString()),
                this);
    return;
  }
  const QString url = host.GetStrByPath(QStringLiteral("nimbrel.url")).trimmed();
  if (url.isEmpty()) {
    ShowWarning(QStringLiteral("Не задано URL служби Nimbrel."), this);
    return;
  }
  const int cagent = SelectedCagentID(fdsContragents);
  if (cagent < 0) {
    ShowWarning(kNoCagent, this);
    return;
  }
  // The last check before the window is marked busy. The refusals up to here can simply return,
  // with nothing to release.
  if (!NimbrelPaths(DocumentType(), url)) {
    ShowWarning(DocumentName() + QStringLiteral(" не підтримує імпорт через Nimbrel."), this);
    return;
  }
  // From here the window is busy: a second import is refused, a close waits for this one.
  TDocumentImport import;
  // Paired with the removal in TRelease. An entry left behind would make this window refuse
  // further imports.
  RunningImports().insert(this);
  const QPointer<TfrmParentDoc> self(this);
  // Kept as a plain address beside the QPointer: the QPointer is null once the window is gone, but
  // the entry must still be found and removed.
  const QObject* key = this;
  auto* guard = new TImportCloseGuard(this, &import);
  // Does the clean-up on each way out of RunImport, exceptions included. Declared after the import
  // object, it is destroyed before it, so the guard is gone while the import still exists.
  struct TRelease {
    const QObject* Key;
    QPointer<TfrmParentDoc> Self;
    TImportCloseGuard* Guard;
    ~TRelease() {
      RunningImports().remove(Key);
      if (!Self) return;
      // The flag lives in the guard, so it is copied before the guard is deleted. Deleting the
      // guard also removes the event filter, without which the repeated close would be swallowed
      // again.
      const bool closeNow = Guard->CloseRequested;
      delete Guard;
      // The close is put off to the event loop, so the window is not closed while this method is
      // still on the stack.
      if (closeNow)
        QTimer::singleShot(0, Self.data(), [self = Self] {
          // The window may have been destroyed between arming the timer and its firing.
          if (!self) return;
          // The request came through the window's frame in the main window, when it has one.
          if (auto* sub = qobject_cast<QMdiSubWindow*>(self->parentWidget()))
            sub->close();
          else
            self->close();
        });
    }
  } release{key, self, guard};
  // The flag is passed by reference, not by value, so RunImport sees a close request that arrives
  // while it is running.
  RunImport(import, guard->CloseRequested);
}

// Relies on the checks of ImportDocument: host settings, URL and counterparty are read again here
// without being tested.
void TfrmParentDoc::RunImport(TDocumentImport& import, const bool& closeRequested) {
  TWindowHost* main = &RequireHost();
  const TSettingsNode host = main->HostSettings()->Root();
  const QString url = host.GetStrByPath(QStringLiteral("nimbrel.url")).trimmed();
  const int cagent = SelectedCagentID(fdsContragents);
  const QString fileName =
      ChooseOpenFile(QStringLiteral("Виберіть файл для імпорту"), QString(),
                     QStringLiteral("Підтримувані формати (*.csv *.xls *.xlsx);;CSV файли "
                                    "(*.csv);;Excel файли (*.xls *.xlsx);;Всі файли (*.*)"),
                     this);
  // A close asked for while the file was being chosen ends the import before it starts.
  if (fileName.isEmpty() || closeRequested) return;

  TImportRequest request;
  request.DocumentType = DocumentType();
  request.BaseURL = url;
  request.FileName = fileName;
  // Looks up the stored configuration for this document type and counterparty, the same key
  // StoreConfig uses below.
  request.BlockID = FindImportConfigID(main->fdbMain(), main->ftrRead(), DocumentType(), cagent);
  {
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) {
      LogLine(
          llError,
          QStringLiteral("Import file %1 cannot be opened: %2").arg(fileName, in.errorString()));
      ShowError(QStringLiteral("Не вдається прочитати файл ") + fileName, this);
      return;
    }
    request.FileData = in.readAll();
  }
  // The token is looked up by user, service and URL, so a changed service address needs its own
  // token. Without one the import ends before anything is sent.
  request.Token =
      main->Session().GetUserToken(main->Session().UserID(), QStringLiteral("nimbrel"), url);
  if (request.Token.isEmpty()) {
    ShowWarning(QStringLiteral("У вас немає токена авторизації для доступу до %1").arg(url), this);
    return;
  }
  request.ExtCagent = cagent;
  request.Operator = main->Session().UserID();
  request.IntCagent = IntCagent();
  request.Storage = main->Session().StorageID();

  // The callbacks below hold the window weakly and test it on each call, because it may be gone by
  // the time one of them runs.
  const QPointer<TfrmParentDoc> self(this);
  // Copied into locals so that StoreConfig captures plain values and does not need the window.
  const int type = DocumentType();
  TFbDatabase* db = main->fdbMain();
  TFbTransaction* read = main->ftrRead();
  import.OnStatus = [self](const QString& text) {
    if (TWindowHost* m = self ? self->Host() : nullptr) m->DrawStatusMessage(text);
};
import.EditConfig = [self](QString & text) { if (!self) return false;
// The text goes in and comes out through the same parameter. False means that the editor is
// missing or was cancelled, and the text is then unchanged.
const TSharedDialogs& dialogs = SharedDialogs();
if (!dialogs.EditImportConfig) {
  TSharedDialogs::NotAvailable(QStringLiteral("Налаштування імпорту"));
  return false;
}
const std::optional<QString> edited =
    dialogs.EditImportConfig(self->Context(), text, self->ImportFieldTitlesOfJournal());
if (!edited) return false;
text = *edited;
return true;
}
;
import.StoreConfig =
    [ db, read, type, cagent ](const QString& text)
        ->qint64 {
          // The row is looked up at the moment of storing, and again afterwards, so the ID
          // returned is the one in effect after the write, also when the row is new.
          StoreImportConfig(db, type, cagent, text, FindImportConfigID(db, read, type, cagent));
return FindImportConfigID(db, read, type, cagent);
}
;
import.ShowProgress = [self](const QString& title)->TProgressPanel * { if (!self) return nullptr;
// The polling can be cancelled: the service keeps the job, the window stops waiting.
self->ShowProgressPanel(title, true, true);
return self->ProgressPanel();
}
;
import.OnFirstProgress = [self] { if (!self) return;
// The header grid is disabled while the rows are reloaded and the cursor moves to the last header,
// so no click lands in between.
self->edbHeaders->setEnabled(false);
self->fdsHeaders->FullRefresh();
self->fdsHeaders->Last();
self->edbHeaders->setEnabled(true);
}
;
import.OnFinished = [self] { if (self) self->RefreshFormData();
}
;

import.Run(request);
}

QHash<QString, QString> TfrmParentDoc::ImportFieldTitlesOfJournal() const {
  // The grid's own captions stand in for the columns whose layout was never stored.
  QHash<QString, QString> titles;
  // Keys are in upper case so that they meet regardless of how the grid spells a field. Columns
  // without a caption are left out.
  for (const TGridColumnLayout& c : edbContents->GetLayout().Columns)
    if (c.Title && !c.Title->isEmpty()) titles.insert(c.FieldName.toUpper(), *c.Title);
  TWindowHost* main = &RequireHost();
  if (TAppSettings* settings = main ? main->CurrentSettings() : nullptr)
    titles.insert(ImportFieldTitles(settings->FormNode(FormClassName())));
  return titles;
}

// Fills ImportSettingsRaw and ImportSettings for the current counterparty. The row ID is handed
// out on request; a null pointer means the caller does not need it.
void TfrmParentDoc::LoadImportSettingsInEffect(qint64* ownRowId) {
  TWindowHost* main = &RequireHost();
  const TImportConfig config = LoadImportConfig(main->fdbMain(), main->ftrRead(), DocumentType(),
                                                SelectedCagentID(fdsContragents));
  ImportSettingsRaw = config.Raw;
  ImportSettings = config.Parsed;
  if (ownRowId) *ownRowId = config.OwnRowID;
  // A configuration that does not parse is still kept as raw text, so the editor can open it for
  // correction.
  if (!config.ParseError.isEmpty()) {
    LogLine(llError, QStringLiteral("The import configuration in effect is not YAML: %1")
                         .arg(config.ParseError));
    ShowWarning(QStringLiteral("Конфігурація імпорту містить помилку: %1. Виправте її в редакторі.")
                    .arg(config.ParseError),
                this);
  }
}

void TfrmParentDoc::EditImportSettings() {
  const int cagent = SelectedCagentID(fdsContragents);
  if (cagent < 0) {
    ShowWarning(kNoCagent, this);
    return;
  }
  const TSharedDialogs& dialogs = SharedDialogs();
  // Tested before the settings are loaded, so a missing editor does not also bring up a parse
  // warning the user could not act on.
  if (!dialogs.EditImportConfig)
    return TSharedDialogs::NotAvailable(QStringLiteral("Налаштування імпорту"));
  qint64 ownRow = 0;
  LoadImportSettingsInEffect(&ownRow);
  const std::optional<QString> edited =
      dialogs.EditImportConfig(Context(), ImportSettingsRaw, ImportFieldTitlesOfJournal());
  if (!edited) return;
  TWindowHost* main = &RequireHost();
  // The row ID from the load goes back in with the edited text. A result of 0 is treated as a
  // failed save.
  if (StoreImportConfig(main->fdbMain(), DocumentType(), cagent, *edited, ownRow) == 0)
    ShowError(QStringLiteral("Не вдалося зберегти конфігурацію імпорту."), this);
}
