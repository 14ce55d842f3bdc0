// Dorva's own keys of the generated default layer. A key the layer lacks can never be switched
// on by a later layer (the merge takes only keys the defaults declare), so every key that
// Dorva's dialogs read is declared here with its default value.
#include "f_dorvamain.h"
#include "u_journals.h"
#include "u_settings.h"

void TfrmDorvaMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode passcash = behaviour.AddOrSetMapping(QStringLiteral("passcash"));
  passcash.SetValue(QStringLiteral("moneyinclude"), true);
  passcash.SetValue(QStringLiteral("previousdayinclude"), true);
  passcash.SetValue(QStringLiteral("serviceinclude"), true);
  passcash.SetValue(QStringLiteral("passallcash"), false);
  passcash.SetValue(QStringLiteral("readonly"), false);
  passcash.SetValue(QStringLiteral("passcash"), false);
  passcash.SetValue(QStringLiteral("autocalcrest"), false);
  TSettingsNode mailinfo = behaviour.AddOrSetMapping(QStringLiteral("mailinfo"));
  mailinfo.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки інформування електронною поштою"));
  mailinfo.SetValue(QStringLiteral("enabled"), false);
  mailinfo.SetValue(QStringLiteral("receiver"), QStringLiteral("Отримувач звіту"));
  AddJournalDefaults(settings);
}
