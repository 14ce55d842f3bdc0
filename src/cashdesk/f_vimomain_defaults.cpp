// The cash desk's own keys of the generated default layer. A key the default layer lacks can
// never be set by the company or user layer (the merge takes only the keys the defaults
// declare), so every key the cash desk's windows and dialogs read is declared here, also
// those whose readers would fall back to the same value.
#include <QStringList>

#include "core/u_behaviourdefaults.h"
#include "core/u_settings.h"
#include "f_vimomain.h"

namespace {

const TBehaviourDefault kDefaults[] = {
    {"screen.Description", "Настройки екрану"},
    {"screen.monitor", 0},
    {"screen.fontsize", 10},
    {"screen.amountformat", "#.000"},
    {"screen.highlightparentgroups", false},
    {"seltovar.Description", "Настройки діалогу вибору товару"},
    {"seltovar.highlightnewprice", false},
    {"seltovar.highlightzeroamount", false},
    {"seltovar.all_storages", true},
    {"passcash.Description", "Настройки діалогу здачі каси"},
    {"passcash.moneyinclude", true},
    {"passcash.previousdayinclude", true},
    {"passcash.serviceinclude", true},
    {"passcash.passallcash", false},
    {"passcash.readonly", false},
    // The handover's read-only amount switch.
    {"passcash.passcash", false},
    {"passcash.printreport", false},
    {"passcash.autocalcrest", false},
    {"passcash.smsreport.enabled", false},
    {"passcash.smsreport.text",
     "Daily cash %P_SUMM%. Code1 cash %EAN%1234567890123%. Code2 cash %EAN%1234567890123%"},
    {"takemoney.Description", "Настройки діалогу прийому і видачі готівки"},
    {"takemoney.ctype", "2,3,4,5,6"},
    {"printer.Description", "Настройки принтера"},
    {"printer.ForcePDF", "~-1~"},
    {"printer.autoprint_plain_check.enabled", false},
    {"printer.autoprint_plain_check.report_id", -1},
    {"printer.autoprint_money_order.enabled", false},
    {"printer.autoprint_money_order.report_id", -1},
    {"scales.enabled", false},
    {"scales.port", "COM1"},
    {"scales.model", "DigiDS"},
    {"scales.baud", 4800},
    {"scales.bits", 8},
    {"scales.parity", "O"},
    {"scales.stopbit", 1},
    {"scales.hardflow", false},
    {"scales.softflow", false},
    {"birthday.Description", "Настройки діалогу відправки СМС"},
    {"birthday.greeting", "Текст СМС"},
    {"cashdesk.Description", "Настройки головного вікна касової програми"},
    // One default for readonly_reduce, for the discount fields and the typed price alike.
    {"cashdesk.readonly_reduce", false},
    {"cashdesk.visible_summ_reduce", true},
    {"cashdesk.visible_percent_reduce", true},
    {"cashdesk.visible_rests", true},
    // Declared so that a later layer can hide the button.
    {"cashdesk.visible_bonus_button", true},
    {"cashdesk.accumulate_amounts", false},
    {"cashdesk.strict_new_check", false},
    {"cashdesk.strict_close_check", false},
    {"cashdesk.always_set_payform", false},
    {"cashdesk.highlight_fiscals", false},
    {"cashdesk.highlight_noncash", false},
    {"cashdesk.buttonclosecheck.visible", false},
    {"cashdesk.buttonclosecheck.userid", -1},
    {"cashdesk.paint_checks.enabled", false},
    {"mailinfo.Description", "Настройки інформування електронною поштою"},
    {"mailinfo.enabled", false},
    {"mailinfo.receiver", "Отримувач звіту"},
};

// The operators' receipt colours, in the form the sale screen reads them (a sequence of id and
// colour), for the users 1 to 7.
const struct {
  int Colour;
  const char* Name;
} kPaintUsers[] = {{65536, "lightgreen"},   {16777215, "white"},      {12367058, "tan"},
                   {14474460, "gainsboro"}, {15130800, "powderblue"}, {9234160, "khaki"},
                   {13353215, "pink"}};

}  // namespace

void TfrmVimoMain::AddProgramDefaults(TAppSettings& settings) {
  TfrmParentMain::AddProgramDefaults(settings);
  AddBehaviourDefaults(settings, kDefaults);
  TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode users = behaviour.AddOrSetMapping(QStringLiteral("cashdesk"))
                            .AddOrSetMapping(QStringLiteral("paint_checks"))
                            .AddOrSetSequence(QStringLiteral("users"));
  for (int i = 0; i < int(std::size(kPaintUsers)); ++i) {
    TSettingsNode user = users.AddMapping();
    user.SetValue(QStringLiteral("id"), i + 1);
    user.SetValue(QStringLiteral("colour"), kPaintUsers[i].Colour);
    user.SetValue(QStringLiteral("colourname"), QString::fromUtf8(kPaintUsers[i].Name));
  }
}
