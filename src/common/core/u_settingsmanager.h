#pragma once
// The settings layers of a program: default (every key with its default value; defines which
// keys exist), company and user, and the current settings that the program reads and changes
// while it runs. At start the current settings are the default layer with the company values
// laid over it and the user values over those; at the end the user layer is computed anew as
// the difference of the current settings from the layers below. Main thread only.
//
// Merge and difference walk the layers side by side: their cost is linear in the size of the
// documents, whatever the width of a mapping.
#include "core/u_settings.h"

#include <functional>
#include <memory>

using TLogCallback = std::function<void(const QString& message)>;

enum TSettingsLayer { slDefault, slCompany, slUser, slCurrent };

class TSettingsManager {
 public:
  TSettingsManager() = default;

  // Each replaces its layer by the parsed text (empty text: an empty mapping). A parse error
  // (EYamlParseError, ESettingsBlockTooLarge) propagates and leaves the layer unset.
  void LoadDefault(const QString& data);
  void LoadCompany(const QString& data);
  void LoadUser(const QString& data);
  // The current settings become a separate copy parsed from the default text.
  void InitCurrentFromDefault(const QString& data);
  // The same as the four above, but a text that cannot be used gives an empty layer, marks the
  // layer as unparsed and returns false with the reason in error.
  bool TryLoad(TSettingsLayer layer, const QString& data, QString& error);
  // A layer below the user's, or the user's own, did not parse: a difference built now would
  // wipe what the user stored. The caller must not save it.
  bool HasUnparsedLayer() const;
  // Lays the company, then the user layer over the current settings (unset layers skipped).
  void AssembleCurrentSettings();
  // Rebuilds the user layer as the difference and returns its text (empty: no difference).
  QString BuildUserSettingsDiff();
  // After BuildUserSettingsDiff: whether the user's stored block must be written. An empty
  // difference must still be stored when the block loaded for the user was not empty, or a
  // user's reset to the defaults would be lost. Never while a layer is unparsed.
  bool UserDiffMustBeStored() const { return FUserDiffMustBeStored && !HasUnparsedLayer(); }

  TAppSettings* DefaultSettings() const { return FDefaultSettings.get(); }
  TAppSettings* CompanySettings() const { return FCompanySettings.get(); }
  TAppSettings* UserSettings() const { return FUserSettings.get(); }
  TAppSettings* CurrentSettings() const { return FCurrentSettings.get(); }
  const TLogCallback& OnLog() const { return FLogCallback; }
  void SetOnLog(TLogCallback callback) { FLogCallback = std::move(callback); }

 private:
  struct TUserCursor;
  void Log(const QString& message) const {
    if (FLogCallback) FLogCallback(message);
  }
  void MergeMapping(const TYamlNode& current, const TYamlNode& company, const TYamlNode& user,
                    const QString& prefix);
  void DiffMapping(const TYamlNode& current, const TYamlNode& defaults, const TYamlNode& company,
                   TUserCursor& userParent, const QString& prefix);
  std::unique_ptr<TAppSettings>& Layer(TSettingsLayer layer);

  std::unique_ptr<TAppSettings> FDefaultSettings;
  std::unique_ptr<TAppSettings> FCompanySettings;
  std::unique_ptr<TAppSettings> FUserSettings;
  std::unique_ptr<TAppSettings> FCurrentSettings;
  TLogCallback FLogCallback;
  bool FUserLoadedNonEmpty = false;
  bool FUserDiffMustBeStored = false;
  bool FUnparsed[4] = {false, false, false, false};
};
