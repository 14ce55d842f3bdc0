#pragma once
// TfrmParentDoc: the base of every stock document journal. Three linked lists: the
// counterparties (left), the headers of the selected counterparty (right) and the lines of the
// selected header (below). A journal is its declaration (TDocWindowDecl: header and line
// statements, keys, columns, captions, DocumentType, counterparty condition) plus the few hooks
// its own behaviour needs; the base adds goods by picker, scan and typed code, numeric entry
// with the calculator, the change check, commit and roll back, delete with a logged
// confirmation, copy, show-deleted, counterparty maintenance, pick lists and positioning on a
// document. Every post is committed at once on the main window's write transaction.
//
// The base recognises header and line columns by name (f_parentdoc_columns.h) and acts only
// on the columns a journal's views have. Main thread only. Refusals end the action through
// the silent abort (ShowMessageAndAbort); database errors reach the application handler.

#include <QHash>
#include <QStringList>

#include <memory>

#include <span>

#include "core/u_yaml.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdoc_columns.h"
#include "registry/u_windowregistry.h"
#include "u_decimal.h"
#include "ui/u_commands.h"

class QAction;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
class TFbDataSetModel;
class TFbQuery;
class TFbTransactionScope;
class QToolButton;
class QWidget;

// A journal's declaration. Headers and Contents get their names (fdsHeaders, fdsContents) and
// masters (the counterparties, the headers) from the base; the header select must have the
// parameters START_DATE, STOP_DATE and MAS_ID (the counterparty), the line select MAS_ID
// (the header). CagentCondition is a fixed text of the program (never user input) that
// replaces the CTYPE placeholder of the counterparties' select.
struct TDocWindowDecl {
  QString Name;
  int DocumentType = 0;
  QString Title;
  QString CagentCondition = QStringLiteral("1 = 1");
  TDataSetDecl Headers;
  TDataSetDecl Contents;
  QList<TColumnDecl> HeaderColumns;
  QList<TColumnDecl> ContentColumns;
  // The list window declaration the base builds from it (the registry's statement check).
  TListWindowDecl ListDecl() const;
};

// The counterparties' dataset of every journal (VW_R_CONTRAGENTS, CTYPE placeholder).
const TDataSetDecl& DocContragentsDataSetDecl();

class TfrmParentDoc : public TfrmParentChild {
  Q_OBJECT

 public:
  TfrmParentDoc(const TDocWindowDecl& decl, const TWindowContext& context,
                QWidget* parent = nullptr);
  ~TfrmParentDoc() override;

  // ---- DocumentID: read the current header's id; write positions the journal on a document.
  qint64 DocumentID() const override;
  void SetDocumentID(qint64 value);
  // Commits the current document after the user's Yes.
  void CommitCurrentDocument();
  // Rolls the current document back after the user's Yes.
  void RollbackCurrentDocument();

  // ---- New virtual operations.
  virtual void ContentsFieldChange(TFbDataSet& dataSet, int field);
  virtual void UnknownCodeScanned(const QString& code);
  virtual void FillHeaderPickLists();

  // ---- Overridden.
  void LoadFormSettings() override;
  void ScanDocumentCode(int codeType, qint64 id) override;
  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;
  void ReloadForm() override;
  int GetExtCagent() override;
  void SetStorage(int storageId) override;
  void InitializeForm() override;
  void PeriodChanged() override;
  void IntCagentChanged() override;
  void DocSavePos() override;
  void DocLoadPos() override;
  void SaveDocument(const QString& fileName) override;  // f_parentdoc_files.cpp
  void LoadDocument(const QString& fileName) override;  // f_parentdoc_files.cpp
  void ImportDocument() override;                       // f_parentdoc_files.cpp

  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* HeaderDS() const override;
  QAbstractItemModel* IntCAgentDS() const override;
  QAbstractItemModel* ExtCAgentDS() const override;

  // ---- Handlers bound in the form (buttons of the tool panel).
  void btnSelectTovarClick();
  void btnHistoryClick();
  void btnEditTovarClick();
  void btnCommitDocClick();
  void btnRollbackDocClick();
  void btnSelCagentClick();
  void btnDocHistoryClick();
  void btnCopyDocClick();
  void btnShowDelClick();
  void btnAddContragentClick();
  void btnChangeContragentClick();
  void btnDelContragentClick();

  // Numeric entry of the amount and price columns: an empty text changes nothing (false with
  // an empty error), "+x"/"-x" adds a plain number to current, anything else is evaluated by
  // the calculator. False with the user's message on an error.
  static bool EvaluateNumericEntry(const QString& text, const QVariant& current, TDecimal* value,
                                   QString* error);
  // Typed code text: empty does nothing (empty result), all-digit text of at most 10
  // characters becomes the internal goods code, any other text is passed as typed.
  static QString ExpandTypedCode(const QString& text);

  bool ShowingDeleted() const { return FShowDeleted; }
  const TDocWindowDecl& DocDecl() const { return FDocDecl; }

  // ---- Components (descendants refer to these names).
  TFbDataSet* fdsContragents = nullptr;
  TFbDataSet* fdsHeaders = nullptr;
  TFbDataSet* fdsContents = nullptr;
  TFbQuery* fspGetInfoByEAN = nullptr;
  TFbQuery* fspGetDocInfo = nullptr;
  TFbQuery* fbqStuff = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBGrid* edbHeaders = nullptr;
  TDBGrid* edbContents = nullptr;
  TDBNavigator* dbnContragents = nullptr;
  TDBNavigator* dbnHeaders = nullptr;
  TDBNavigator* dbnContents = nullptr;
  QWidget* pnlDocButtons = nullptr;
  // The journal's declared commands at the end of the button row, each hint also its text.
  template <class W>
  void AddDocCommands(W* window, std::span<const TCommand<W>> commands) {
    AddCommandButtons(window, pnlDocButtons, pnlDocButtons->layout(), commands,
                      TCommandLook{.Style = Qt::ToolButtonTextOnly});
  }
  QToolButton* btnSelectTovar = nullptr;
  QToolButton* btnHistory = nullptr;
  QToolButton* btnEditTovar = nullptr;
  QToolButton* btnCommitDoc = nullptr;
  QToolButton* btnRollbackDoc = nullptr;
  QToolButton* btnSelCagent = nullptr;
  QToolButton* btnDocHistory = nullptr;
  QToolButton* btnCopyDoc = nullptr;
  QToolButton* btnShowDel = nullptr;
  QToolButton* btnAddContragent = nullptr;
  QToolButton* btnChangeContragent = nullptr;
  QToolButton* btnDelContragent = nullptr;
  QAction* actEditImportSettings = nullptr;

 protected:
  bool FormKeyUp(QKeyEvent* event) override;

  // Hooks of the lists, run by the base's own handlers; a descendant extends them and calls
  // the base first.
  virtual void fdsHeadersNewRecord();
  virtual void fdsHeadersAfterInsert();
  virtual void fdsHeadersBeforePost();
  virtual void fdsHeadersBeforeDelete();
  // A header of the all row (-1) is written for the system counterparty (f_parentdoc_cagents.cpp).
  void ReplaceAllCagent(const QString& field);

 public:
  // The system counterparty: the first of type 0 that is a real row (the all row is type 0 too).
  static QVariant SystemCagent(TFbDatabase* database, TFbTransaction* transaction);

 protected:
  // The import configuration editor (f_parentdoc_files.cpp).
  void EditImportSettings();
  // ImportSettingsRaw and ImportSettings from the configuration in effect; the counterparty's
  // own row id to ownRowId (0: none). The editor's column titles (f_parentdoc_files.cpp).
  void LoadImportSettingsInEffect(qint64* ownRowId = nullptr);
  QHash<QString, QString> ImportFieldTitlesOfJournal() const;
  // The import after ImportDocument's checks: file, configuration, token and the exchange.
  void RunImport(class TDocumentImport& import, const bool& closeRequested);

  // Column tests on the open lists.
  bool HdrHas(THdrCol c) const;
  bool LnHas(TLnCol c) const;
  // The first of the columns the headers have, or empty.
  QString HdrFirst(std::initializer_list<THdrCol> cols) const;
  // Header and line values of the current rows.
  QVariant HdrValue(THdrCol c) const;
  QVariant LnValue(TLnCol c) const;
  bool HeaderCommitted() const;
  bool LineHasAmount() const;
  // Posts a pending edit or insert of the list.
  static void PostPending(TFbDataSet* dataSet);
  // Re-reads the current header row (its totals) without reopening its lines.
  void RefreshHeaderRow();
  // The dataset's first row whose field equals value (fetches as it goes); -1 when none.
  static int FindRow(TFbDataSet* dataSet, const QString& field, const QVariant& value);
  // Focuses the line grid on AMOUNT (TOVAR_AMOUNT) of the current line in edit mode.
  void EditLineAmount();
  // The duplicate question of scan and picker: "Товар 'name' вже є в документі. Додати ще
  // одну позицію?" with the found line's nameField, or shownName when given; false when the
  // user said No (the found line is then edited).
  bool ConfirmDuplicate(const QString& field, const QString& code, const QString& nameField,
                        const QString& shownName = {});
  // Refuses goods outside the counted group of a stock-taking (ends the action).
  void CheckCountedGroup(int tovarId);
  // Commits the current header (COMMITED or ORDER_STATE) in the name of operatorId (-1:
  // unchanged).
  void SetHeaderCommitted(bool committed, int operatorId = -1);

  // The manager's rights level: may not commit, roll back or change committed documents.
  static constexpr int kManagerRights = 6;
  // Shows a refusal and ends the current action silently.
  [[noreturn]] void Refuse(const QString& text);

  // While it lives, the change check and the code-typing rules stand aside (the base's own
  // writes of several fields at once).
  struct TIgnoreChanges {
    explicit TIgnoreChanges(TfrmParentDoc* doc) : Doc(doc), Was(doc->IgnorePostChanges) {
      doc->IgnorePostChanges = true;
    }
    ~TIgnoreChanges() { Doc->IgnorePostChanges = Was; }
    TfrmParentDoc* Doc;
    bool Was;
  };

  bool PostDefaults = false;
  bool IgnorePostChanges = false;
  IYamlDocumentPtr ImportSettings;
  QString ImportSettingsRaw;
  QStringList GlobalCheckList, NativeTovarList, AlienTovarList, SearchTovarList;

 private:
  void BuildDocLayout();
  void BuildButtons();
  void WireHooks();
  void WireColumns();
  void BindHeaderParams();
  void ReopenHeaders();
  void ReopenKeepingPosition(TFbDataSet* dataSet);
  void TypedCode(const QString& text);
  void TypedTovarID(const QString& text);
  void TypedArticle(const QString& text);
  void HeaderEditButton(const QString& field);
  void WorkerCardScanned(qint64 workerId);
  void InsertNetmarket(qint64 agentId);
  void WriteDeleteLog(int userId);
  int PresetCagentType(bool change) const;

  TDocWindowDecl FDocDecl;
  TFbDataSetModel* FIntCagentModel = nullptr;
  qint64 PosHeader = -1, PosContent = -1, PosContragent = -1;
  bool FShowDeleted = false;
  bool FPositioning = false;
  bool FInScan = false;
  bool FSyncingRows = false;
  bool FTypedPending = false;
  // Who confirmed the header delete under way (the login dialog's user), for its log row.
  int FDeleteConfirmedBy = -1;
};

// A registry entry for journal T: ShowDocument positions the new journal on the document.
template <class T>
TWindowEntry DocWindowEntry(int documentType, const QString& actionName, const QString& menuPlace,
                            const QString& caption, const TListWindowDecl* declaration = nullptr) {
  TWindowEntry entry = WindowEntry<T>(documentType, actionName, menuPlace, caption, declaration);
  entry.Give = [](TfrmParentBase* form, qint64 id) {
    if (auto* doc = qobject_cast<TfrmParentDoc*>(form)) doc->SetDocumentID(id);
  };
  return entry;
}
