#pragma once
// TSettingsLayers: a program's settings in the database. The computer's block (host or
// profile), the default, company and user layers under a settings manager, the current
// settings built from them, and the writes of blocks back. What sets the programs apart is
// asked of the program through TSettingsProgram. The main window owns one and hands it out
// through the window context; applying the settings to widgets stays with the window.
// Main thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TAppSettings;
class TFbDatabase;
class TFbTransaction;
class TSession;
class TSettingsManager;
struct TConnectionSettings;

// One block of S_BLOCKYAML: an empty parameter is a null column.
struct TSettingsBlockKey {
  QString Type;
  QString Name;
  QString Param;
};

// The program's answers the layers depend on.
class TSettingsProgram {
 public:
  // Dorva and Vimo read settings profiles; Tavlin and Service name their computer instead.
  virtual bool UsesProfiles() const = 0;
  // The cash desk: a till's user layer is its computer's, whoever is on shift.
  virtual bool IsCashDesk() const = 0;

 protected:
  virtual ~TSettingsProgram() = default;
};

class TSettingsLayers {
 public:
  // The reads run on `read`, the writes on the database's write transaction. Everything given
  // outlives the layers.
  TSettingsLayers(TFbDatabase* database, TFbTransaction* read, const QString& appCodeName,
                  const TConnectionSettings* connection, TSession* session,
                  const TSettingsProgram* program);
  ~TSettingsLayers();
  TSettingsLayers(const TSettingsLayers&) = delete;
  TSettingsLayers& operator=(const TSettingsLayers&) = delete;

  // --- blocks
  // The content of this program's block; empty text when there is none.
  QString ReadBlock(const QString& blockName, const QString& blockParam) const;
  // The contents of the blocks, in order (empty text for a missing one), in one statement
  // for up to four blocks.
  QStringList ReadBlocks(const QList<TSettingsBlockKey>& keys) const;
  // Inserts or updates this program's block; an empty content writes nothing. False when the
  // block could not be stored (the reason is logged; refusal, when given, gets the database's
  // text for the user).
  bool WriteBlock(const QString& blockName, const QString& blockParam, const QString& content,
                  QString* refusal = nullptr);

  // --- loading and saving
  // The start-up's read: the computer's block, then the layers (not with GenDefaultConfig),
  // all in one statement. False when the computer has no block: the user was told and the
  // program cannot go on.
  bool LoadHostAndLayers();
  // A new settings manager over the default, user and company blocks as stored now.
  void LoadLayers();
  // After a login: the user layer of blockParam (empty: UserBlockParam) and the current
  // settings are read anew and assembled; nothing before the layers exist.
  void ReloadUserLayer(const QString& blockParam = {});
  // The user layer is saved for a logged-in worker, and always at the cash desk.
  bool KeepsUserSettings() const;
  // False when the user's layer was to be stored and could not be (logged; refusal as above).
  bool SaveUserSettings(QString* refusal = nullptr);
  // Writes the host settings back into the computer's block.
  void SaveHostSettings();

  // --- what was loaded
  // The settings manager's current settings; null before the layers exist.
  TAppSettings* Current() const;
  TAppSettings* Host() const { return FHostSettings.get(); }
  TSettingsManager* Manager() const { return FManager.get(); }
  QString AppCodeName() const { return FAppCodeName; }
  // The name of the computer's block: the profile, the substituted address or the client's.
  QString HostKey() const;
  // "profile" for a program with a profile named, else "host".
  QString HostBlockType() const;
  // The parameter of the user block: the user id, "unregistered", or (Vimo) the host key.
  QString UserBlockParam() const;

 private:
  TSettingsBlockKey HostBlockKey() const;
  // The default, user and company blocks, in that order.
  QList<TSettingsBlockKey> LayerKeys() const;
  bool TakeHostBlock(const QString& content);
  void TakeLayers(const QString& defaults, const QString& user, const QString& company);

  TFbDatabase* FDatabase;
  TFbTransaction* FRead;
  QString FAppCodeName;
  const TConnectionSettings* FConnection;
  TSession* FSession;
  const TSettingsProgram* FProgram;
  std::unique_ptr<TAppSettings> FHostSettings;
  std::unique_ptr<TSettingsManager> FManager;
};
