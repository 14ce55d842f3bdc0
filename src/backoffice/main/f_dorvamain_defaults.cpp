// Dorva's own keys of the generated default layer, and the layer of a user who has not logged
// in. A key the default layer lacks can never be switched on by a later layer (the merge takes
// only keys the defaults declare), so every key that Dorva's windows and dialogs read is
// declared here with its default value.
#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "core/u_settings.h"
#include "f_dorvamain.h"
#include "u_dorvatables.h"
#include "u_journals.h"
#include "u_marketing.h"

namespace {

// Fills two settings layers in code: the Behaviour defaults that this window adds to those of its
// base class, and the small layer that hides commands before a login. Both are trees of named
// mappings with scalar values under them, and a reader reaches a value by the path written here,
// such as export.TargetDir. AddProgramDefaults lets the base class go first, sets its own
// sections, then hands the same settings object to the journal and marketing helpers.
// MakeUnregisteredSettings builds a separate object and gives it to the caller. The label sizes
// are written into the printer section.
void AddLabelSheets(TSettingsNode printer) {
  TSettingsNode sizes = printer.AddOrSetMapping(QStringLiteral("LabelSizes"));
  // The selected value is the size text of one table row, here the third, so it has to keep
  // matching a row when the table changes.
  sizes.SetValue(QStringLiteral("selected"), QStringLiteral("65"));
  static const char* const sheets[][2] = {
      {"91", "91 (30x21.8)"},   {"68", "68 (48.5x16.9)"}, {"65", "65 (38x21.2)*"},
      {"56", "56 (52.5x21.2)"}, {"48", "48 (48x23.25)"},  {"44", "44 (48.3x25.4)"},
      {"40", "40 (52.5x29.7)"}, {"33", "33 (70x25.4)"},   {"30", "30 (70x29.7)"},
      {"28", "28 (52.5x40)"},   {"27", "27 (70x32)"},     {"24", "24 (70x37.1)"},
      {"21", "21 (70x42.4)*"}};
  TSettingsNode labels = sizes.AddOrSetSequence(QStringLiteral("Labels"));
  for (const auto& sheet : sheets) {
    // Each row becomes its own mapping in the sequence, in table order: the first gets size 91 and
    // description 91 (30x21.8).
    TSettingsNode label = labels.AddMapping();
    label.SetValue(QStringLiteral("size"), QString::fromUtf8(sheet[0]));
    label.SetValue(QStringLiteral("description"), QString::fromUtf8(sheet[1]));
  }
}

}  // namespace

void TfrmDorvaMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));

  TSettingsNode screen = behaviour.AddOrSetMapping(QStringLiteral("screen"));
  screen.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки екрану"));
  screen.SetValue(QStringLiteral("monitor"), 0);
  screen.SetValue(QStringLiteral("fontsize"), 10);
  screen.SetValue(QStringLiteral("amountformat"), QStringLiteral("#.000"));
  screen.SetValue(QStringLiteral("highlightparentgroups"), false);

  TSettingsNode seltovar = behaviour.AddOrSetMapping(QStringLiteral("seltovar"));
  seltovar.SetValue(QStringLiteral("Description"),
                    QStringLiteral("Настройки діалогу вибору товару"));
  seltovar.SetValue(QStringLiteral("highlightnewprice"), false);
  seltovar.SetValue(QStringLiteral("highlightzeroamount"), false);
  seltovar.SetValue(QStringLiteral("all_storages"), true);

  TSettingsNode exportNode = behaviour.AddOrSetMapping(QStringLiteral("export"));
  exportNode.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки експорту"));
  // FileSave reads this key as its starting folder and falls back to the same program folder when
  // it finds no scalar there.
  exportNode.SetValue(QStringLiteral("TargetDir"), ProgramFolder());

  TSettingsNode printer = behaviour.AddOrSetMapping(QStringLiteral("printer"));
  printer.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки принтера"));
  printer.SetValue(QStringLiteral("ForcePDF"), QStringLiteral("~-1~"));
  AddLabelSheets(printer);

  TSettingsNode passcash = behaviour.AddOrSetMapping(QStringLiteral("passcash"));
  passcash.SetValue(QStringLiteral("moneyinclude"), true);
  passcash.SetValue(QStringLiteral("previousdayinclude"), true);
  passcash.SetValue(QStringLiteral("serviceinclude"), true);
  passcash.SetValue(QStringLiteral("passallcash"), false);
  passcash.SetValue(QStringLiteral("readonly"), false);
  // Read by the cash handover, so they must exist to be switched on by a later layer.
  passcash.SetValue(QStringLiteral("passcash"), false);
  passcash.SetValue(QStringLiteral("autocalcrest"), false);

  TSettingsNode states = behaviour.AddOrSetMapping(QStringLiteral("TovarStates"));
  states.SetValue(QStringLiteral("enabled"), false);
  states.SetValue(QStringLiteral("Description"), QStringLiteral("Настройки станів товару"));
  // The keys count from 1 while the array counts from 0: i = 0 writes State1 with New, i = 3
  // writes State4 with Refurbished. The loop bound 4 is the array's length, so the two have to
  // change together.
  static const char* const stateNames[] = {"New", "New other", "Used", "Refurbished"};
  for (int i = 0; i < 4; ++i)
    states.AddOrSetMapping(QStringLiteral("State%1").arg(i + 1))
        .SetValue(QStringLiteral("name"), QString::fromUtf8(stateNames[i]));

  // Read by the cash handover's report letter and by the currency-rate import after a login.
  TSettingsNode mailinfo = behaviour.AddOrSetMapping(QStringLiteral("mailinfo"));
  mailinfo.SetValue(QStringLiteral("Description"),
                    QStringLiteral("Настройки інформування електронною поштою"));
  mailinfo.SetValue(QStringLiteral("enabled"), false);
  mailinfo.SetValue(QStringLiteral("receiver"), QStringLiteral("Отримувач звіту"));
  TSettingsNode courses = behaviour.AddOrSetMapping(QStringLiteral("courseimport"));
  courses.SetValue(QStringLiteral("Description"), QStringLiteral("Імпорт курсів валют"));
  courses.SetValue(QStringLiteral("enabled"), false);
  courses.SetValue(QStringLiteral("url"), QString());

  // The receiver preset of the letter to support; the installation sets its own mailbox.
  TSettingsNode support = behaviour.AddOrSetMapping(QStringLiteral("support"));
  support.SetValue(QStringLiteral("Description"), QStringLiteral("Лист до служби підтримки"));
  support.SetValue(QStringLiteral("receiver"), QStringLiteral("support@korvena.example"));
  // The journal and marketing keys are declared by their own helpers on the same object, so the
  // default layer is complete only after both have run.
  AddJournalDefaults(settings);
  AddMarketingDefaults(settings);
}

std::unique_ptr<TAppSettings> TfrmDorvaMain::MakeUnregisteredSettings() {
  auto settings = std::make_unique<TAppSettings>();
  TSettingsNode menu = settings->Root().AddOrSetMapping(QStringLiteral("Menu"));
  // The mniFile menu itself gets no Visible value, because hiding it would take its remaining
  // items with it; only the three named items are switched off.
  TSettingsNode file = menu.AddOrSetMapping(QStringLiteral("mniFile"));
  for (const char* item : {"mniFileOpen", "mniFileSave", "mniFileImport"})
    file.AddOrSetMapping(QString::fromLatin1(item)).SetValue(QStringLiteral("Visible"), false);
  // These menus are hidden as a whole, so their items need no entries of their own.
  for (const char* top :
       {"mniReferences", "mniDocuments", "mniReports", "mniExtensions", "mniService", "mniWindows"})
    menu.AddOrSetMapping(QString::fromLatin1(top)).SetValue(QStringLiteral("Visible"), false);
  TSettingsNode panel = settings->Root().AddOrSetMapping(QStringLiteral("Panel"));
  // Walking the button table instead of a fixed list means a button added there is hidden before
  // login without a change here. Only tbtLogin is left out, which keeps a way to log in on the
  // tool bar. QLatin1String compares the text of the names, where bare pointers would compare
  // addresses.
  for (const TDorvaToolButton& button : DorvaToolButtons())
    if (QLatin1String(button.Name) != QLatin1String("tbtLogin"))
      panel.AddOrSetMapping(QString::fromLatin1(button.Name))
          .SetValue(QStringLiteral("Visible"), false);
  return settings;
}
