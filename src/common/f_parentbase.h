#pragma once
// TfrmParentBase: the base of every window and dialog of the four programs (not the main
// windows). It wires the window's data to the main window's connection, gives its grids one
// behaviour and keeps their layouts in the window's settings node, applies the icon theme,
// handles the common keys, and offers the hooks through which scanned codes, database events
// and reload requests reach a window. Main thread only.
//
// Windows are made by CreateForm<T>(): construction builds the components, then FormCreate
// runs with virtual dispatch (C++ constructors cannot call the descendants' hooks).

#include <QWidget>

#include "u_settings.h"

class TfrmParentBase : public QWidget {
  Q_OBJECT

public:
  explicit TfrmParentBase(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~TfrmParentBase() override;

  // The creation step (wiring, icon theme, "Created ..." log); descendants extend it and call
  // the base first.
  virtual void FormCreate();

  virtual void LoadFormSettings();
  virtual void SaveFormSettings();
  virtual void ScanDocumentCode(int codeType, qint64 id);
  virtual void ScanBarcode(const QString& code);
  virtual void ScanOtherCode(const QString& code);
  virtual void ShowHelp();
  virtual void ScanInput(const QString& scannedCode);
  virtual void ReloadForm();
  virtual void ProcessEvent(const QString& eventName, int eventCount);
  // Adds the window's own defaults (grid layouts, options panel) to its node of the generated
  // default configuration.
  virtual void ProvideDefaults(TSettingsNode formNode) { Q_UNUSED(formNode); }
  // Ends a modal dialog with Cancel (server shut-down); nothing for other windows.
  virtual void CancelDialog() {}

  // The form node: the settings node named after the window's class; nil when absent.
  TSettingsNode FormSettings() const { return FFormSettings; }
  bool FullyLoaded() const { return FFullyLoaded; }
  // The class name the settings know the window by (the Parts' class name).
  QString FormClassName() const { return QString::fromLatin1(metaObject()->className()); }

protected:
  TSettingsNode FFormSettings;
  bool FFullyLoaded = false;
};

// Constructs a window and runs its creation step.
template <class TForm, class... A>
TForm* CreateForm(A&&... args) {
  auto* form = new TForm(std::forward<A>(args)...);
  form->FormCreate();
  return form;
}
