#pragma once
// TfrmParentBase: the base of every window and dialog of the four programs (not the main
// windows). It wires the window's data to the main window's transactions, keeps its grid
// layouts and split proportions in the window's settings node (the node named after its
// class), applies the icon theme, handles the common keys, and offers the hooks through which
// scanned codes, database events and reload requests reach a window. Main thread only.
//
// Windows are made by CreateForm<T>(): construction builds the components, then FormCreate
// runs with virtual dispatch (C++ constructors cannot call the descendants' hooks).
//
// Component conventions: objects carry their component names (objectName) and named flags
// (TFormFlag) for the exceptions to the base's treatment. Layout panels are the named
// children of QSplitters. A window is handed its TWindowContext when made, by the window or
// the program that makes it; there is no constructor without one.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/u_settings.h"
#include "registry/u_windowcontext.h"

class QKeyEvent;
class QLineEdit;
class QSplitter;
class TDBGrid;
class TFbDataSet;
class TWindowHost;
struct TDataSetDecl;

// The parts of an internal code (database tag + two-digit type + decimal id).
struct TInternalCode {
  int Type = 0;
  qint64 ID = 0;
};

enum class TScanKind { Internal, Barcode, Other, Malformed };

// Sorts a code: Internal (with type and id), Barcode (8, 11, 12 or 13 decimal digits), Other,
// or Malformed (the tag followed by anything but two type digits and a decimal id).
TScanKind ClassifyScannedCode(const QString& code, const QString& databaseTag,
                              TInternalCode* parts);
// A worker card is a credential: its code is never shown or logged. True for the database's
// internal codes of type 13, malformed ones included.
bool IsWorkerCardCode(const QString& code, const QString& databaseTag);
// A scanned code as the log and the status bar may show it: "***" for a worker card.
QString ScannedCodeForLog(const QString& code, const QString& databaseTag);

// The dynamic property that numbers the windows in the order of their creation.
inline constexpr const char* kCreationIndexProperty = "KorvenaCreationIndex";

// The exceptions a component makes to the base's treatment.
enum class TFormFlag : unsigned {
  NotWired = 1,             // a dataset keeps its own transactions (not the main window's)
  KeepsDeclaredLayout = 2,  // a grid's layout is neither loaded nor saved; a double click on
                            // it never confirms a dialog
  NeverLayoutPanel = 4,     // a panel's size is neither stored nor applied
};
void SetFormFlag(QObject* component, TFormFlag flag, bool on = true);
bool HasFormFlag(const QObject* component, TFormFlag flag);
// The entity type of a data-aware edit carrying a translation button (1 goods, 2 goods
// group), 0 for other edits. Stored as the edit's "Tag" = type * 100, where the forms read it.
int TranslationEntityType(const QObject* edit);
// The database dataset a grid shows, or null (an in-memory table, no model).
TFbDataSet* GridDataSet(const TDBGrid* grid);

class TfrmParentBase : public QWidget {
  Q_OBJECT

 public:
  TfrmParentBase(const TWindowContext& context, QWidget* parent, Qt::WindowFlags flags = {});
  ~TfrmParentBase() override;

  // The creation step (wiring, icon theme, "Created ..." log); descendants extend it and call
  // the base first.
  virtual void FormCreate();

  // Lays the window out from its node. The framework calls it once per opening, after the
  // window's data exist: the opener for the windows it opens, FormShow for dialogs.
  virtual void LoadFormSettings();
  // The same again after the window reopened its data (other columns, a new period); nothing
  // while the window is being opened, whose one load is still to come.
  void ReloadFormSettings();
  virtual void SaveFormSettings();
  virtual void ScanDocumentCode(int codeType, qint64 id);
  virtual void ScanBarcode(const QString& code);
  virtual void ScanOtherCode(const QString& code);
  virtual void ShowHelp();
  virtual void ScanInput(const QString& scannedCode);
  virtual void ReloadForm();
  virtual void ProcessEvent(const QString& eventName, int eventCount);
  // Adds the window's own defaults (title, grid layouts) to its node of the generated default
  // configuration.
  virtual void ProvideDefaults(TSettingsNode formNode);
  // Ends a modal dialog with Cancel (server shut-down); nothing for other windows.
  virtual void CancelDialog() {}
  // What an unattended close answers (a signal ending the program): the dialog's own default,
  // Cancel unless the dialog names another.
  virtual void AnswerDefault() { CancelDialog(); }

  // The form node: the settings node named after the window's class; nil when absent.
  TSettingsNode FormSettings() const { return FFormSettings; }
  bool FullyLoaded() const { return FFullyLoaded; }
  // The class name the settings know the window by, without a namespace.
  QString FormClassName() const {
    const QString name = QString::fromLatin1(metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
  }

  // The split proportions (per mille of the splitter) into node's "Layout" mapping.
  void CaptureLayoutInto(TSettingsNode node);
  void ApplyLayout();
  // Lays the grid out from its node; a dataset that does not open at once (a detail waiting
  // for its master, an opening refused by a hook) is laid out when it opens within 3 s.
  void LoadGridLayout(TDBGrid* grid);
  void SaveGridLayout(TDBGrid* grid);
  // The configured grid and title fonts on the grid (what LoadFormSettings sets); nothing
  // without settings. A window that applies them as it builds its grids measures and lays
  // them out once, with the fonts it is shown with.
  void ApplyGridFonts(TDBGrid* grid);
  QList<TDBGrid*> Grids() const;

  // The grid tools: the indicator menu, the column manager (Ctrl+D), the quick filter (Ctrl+T,
  // cleared by Ctrl+R).
  virtual void BuildGridPopupMenu(TDBGrid* grid);
  void ManageGridColumns(TDBGrid* grid);
  void SetQuickFilter(TDBGrid* grid);
  void ClearQuickFilter(TDBGrid* grid);
  QString FilterField() const { return FFilterField; }
  // A "Переклади" button inside edit for the field of dataSet's current record (entity type 1
  // goods, 2 goods group); the edit's Tag becomes entityType * 100. Descendants call it from
  // FormCreate.
  void AddTranslationButton(QLineEdit* edit, int entityType, TFbDataSet* dataSet,
                            const QString& fieldName);
  // The same for an edit over no dataset: entityId gives the stored record's id (0: not saved).
  void AddTranslationButton(QLineEdit* edit, int entityType, std::function<int()> entityId,
                            const QString& fieldName);
  void TranslationButtonClick(QLineEdit* edit, TFbDataSet* dataSet, const QString& fieldName);
  void TranslationButtonClick(QLineEdit* edit, int entityId, const QString& fieldName);
  // Ctrl+Backspace deletes the word before the caret, Ctrl+A selects the text; true when the
  // key was taken. Applies to the form's line edits.
  virtual bool EditKeyUp(QObject* sender, QKeyEvent* event);
  // Typing into a plain or data-aware edit: at the start of the text or after a blank the
  // character is typed in upper case; true when it was. SetCapitalize assigns it to an edit
  // (name fields).
  bool CapitalizeKeyPress(QObject* sender, QKeyEvent* event);
  static void SetCapitalize(QLineEdit* edit, bool on = true);

  // The program's connection, transactions, settings and main window.
  const TWindowContext& Context() const { return FContext; }
  // The program's main window as the framework sees it: the context's, null without one.
  // RequireHost logs and throws EInvalidCast without one.
  TWindowHost* Host() const;
  TWindowHost& RequireHost() const;
  // A dataset on the context's connection made from its declaration, named by it.
  TFbDataSet* MakeDataSet(const TDataSetDecl& decl);

  // S_BLOCKYAML rows of the block named by the parameters ITYPE, INAME, IPARAM; descendants
  // keep their own blocks through it (posts commit). Null without a connection.
  TFbDataSet* fdsSettings = nullptr;

 protected:
  // The common keys on key release; true when the key was taken. Descendants call it first.
  virtual bool FormKeyUp(QKeyEvent* event);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Wires the data components of a subtree (also for components made after FormCreate).
  void WireComponents();
  // "." or "," typed into an integer or decimal column becomes the locale's decimal separator;
  // true when the key was replaced.
  bool GridKeyPress(TDBGrid* grid, QObject* target, QKeyEvent* event);
  // The grid that holds the focused control, or null.
  TDBGrid* FocusedGrid() const;

  TSettingsNode FFormSettings;
  bool FFullyLoaded = false;
  // This opening's layout is loaded (a dialog's opening ends when it is hidden).
  bool FLayoutLoaded = false;
  bool FApplyingLayout = false;
  QString FFilterField;
  TWindowContext FContext;

 private:
  // The control a key went to while FormKeyUp runs (the focus may lag behind the key).
  QPointer<QObject> FKeyTarget;
  void SetupGrid(TDBGrid* grid);
  void ApplyAmountFormat(TFbDataSet* dataSet, const QString& format);
  void ApplyGridLayout(TDBGrid* grid);
  void ToggleGridMenuItem(TDBGrid* grid, int item, bool checked);
  void ExportGrid(TDBGrid* grid, bool html);
};

// Constructs a window and runs its creation step.
template <class TForm, class... A>
TForm* CreateForm(A&&... args) {
  auto* form = new TForm(std::forward<A>(args)...);
  form->FormCreate();
  return form;
}
