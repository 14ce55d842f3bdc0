/*
 * Holds the commands and window kinds as constant rows and answers lookups over them. Small
 * builders give each row its shape, that is, what it runs and how its rights are checked, and the
 * accessors lend the finished arrays to the code that builds the menus and the tool bar. The
 * lookups lead from a document type to a window class, from a class back to its type, and from a
 * class to the menu item whose rule it follows. The tables are joined by text alone, the window
 * class and the top item's name, so the compiler does not notice a misspelt one.
 */
#include "u_dorvatables.h"

#include "f_dorvamain.h"

#include <iterator>

namespace {

using M = TfrmDorvaMain;

// The rows' shapes: a window opened through the opener and its rights check, a command checked
// against its node first, a command open to everybody, a named separator.
constexpr TDorvaMenuItem Open(const char* top, const char* name, const char* caption,
                              const char* window) {
  // The inner braces fill the TCommand part and the last value fills Top. The row carries a window
  // class and no Click, and the Opener mark leaves the rights check to the code that opens the
  // window, so it is not made twice.
  return {{.Name = name, .Caption = caption, .Window = window, .Rights = TCommandRights::Opener},
          top};
}
// The method pointer is a member of the main window, so the command runs on that window. Such a
// row names no window class, which is why DorvaMenuItemFor tests Window before it compares.
constexpr TDorvaMenuItem Checked(const char* top, const char* name, const char* caption,
                                 void (M::*click)()) {
  return {{.Name = name, .Caption = caption, .Click = click, .Rights = TCommandRights::Checked},
          top};
}
// Rights is not given here, so these rows take whatever default TCommand declares. A change of
// that default would reach each of them, among them the exit command and the window arrangement.
constexpr TDorvaMenuItem Run(const char* top, const char* name, const char* caption,
                             void (M::*click)()) {
  return {{.Name = name, .Caption = caption, .Click = click}, top};
}
// A separator is named although the user never sees the name: RefreshWindowList finds the start of
// the window list by looking for mniSeparator3.
constexpr TDorvaMenuItem Sep(const char* top, const char* name) {
  return {{.Name = name, .Separator = true}, top};
}
// Administrators' and developers' windows: the generated default layer lets in rights 3 and 4.
constexpr TDorvaMenuItem AdminOnly(TDorvaMenuItem item) {
  // The row comes in by value, so the changed copy can be returned and the call can wrap Open
  // inside the table. Each level stands between its own pair of tildes. Only the default changes;
  // the row's Opener mark stays as it was.
  item.DefaultAllowed = "~3~~4~";
  return item;
}
// The tool bar's counterpart of Open: a hint takes the place of the caption, as the buttons show
// icons only, and there is no top item to name.
constexpr TDorvaToolButton Button(const char* name, const char* hint, const char* window) {
  return {.Name = name, .Hint = hint, .Window = window, .Rights = TCommandRights::Opener};
}

// The order of the rows is the order on the menu bar, from left to right. Name is the key that the
// items repeat in their Top, so renaming one here means changing each item under it. Captions are
// read as UTF-8 and names as Latin-1, so names have to stay plain ASCII.
const TDorvaMenuTop kTops[] = {
    {"mniFile", "Файл"},     {"mniReferences", "Довідники"},  {"mniDocuments", "Документи"},
    {"mniReports", "Звіти"}, {"mniExtensions", "Розширення"}, {"mniService", "Службове"},
    {"mniWindows", "Вікна"},
};

// Rows of one top item appear in the order given here. Name becomes the action's object name and
// is looked up by exact text, so it must be unique, and spellings such as wniRepWorktimes or
// mntiExMassSendMail have to be repeated as they stand. mniSeparator3 must remain the last row of
// mniWindows: RefreshWindowList deletes whatever follows it in that menu each time the menu opens,
// so a command placed after it would vanish.
const TDorvaMenuItem kItems[] = {
    Checked("mniFile", "mniFileOpen", "Відкрити документ...", &M::FileOpen),
    Checked("mniFile", "mniFileSave", "Зберегти документ...", &M::FileSave),
    Checked("mniFile", "mniFileImport", "Імпорт документу...", &M::FileImport),
    Run("mniFile", "mniFileExit", "Вихід", &M::FileExit),
    Open("mniReferences", "mniRefTovar", "Товари", "TfrmRTovar"),
    Open("mniReferences", "mniRefCagents", "Контрагенти", "TfrmRCagent"),
    Open("mniReferences", "mniRefOperators", "Працівники", "TfrmRWorkers"),
    Open("mniReferences", "mniRefStorages", "Склади", "TfrmRStorages"),
    Open("mniReferences", "mniRefReceipts", "Рецептурний довідник", "TfrmRefReceipts"),
    Open("mniReferences", "mniRefAccounts", "План рахунків", "TfrmRAccounts"),
    Open("mniReferences", "mniRefTaxes", "Податки", "TfrmRTaxes"),
    Open("mniReferences", "mniRefTags", "Теги", "TfrmRTags"),
    Open("mniReferences", "mniRefStorefronts", "Інтернет-магазини", "TfrmRStorefronts"),
    Open("mniDocuments", "mniDocIncPrice", "Прайс-листи", "TfrmDIPrices"),
    Open("mniDocuments", "mniDocOutOrder", "Замовлення у постачальників", "TfrmDOOrders"),
    Open("mniDocuments", "mniDocOnlOrder", "Онлайн-замовлення", "TfrmOnlOrder"),
    Open("mniDocuments", "mniDocOnlShipment", "Онлайн-відправлення", "TfrmOnlShipment"),
    Open("mniDocuments", "mniDocIncDelivery", "Прихідні накладні", "TfrmDIDelivery"),
    Open("mniDocuments", "mniDocOutReturn", "Повернення постачальнику", "TfrmDOReturn"),
    Open("mniDocuments", "mniDocIncReturnG", "Повернення від постачальника", "TfrmDIReturnG"),
    Sep("mniDocuments", "mniSeparator1"),
    Open("mniDocuments", "mniDocIncOrder", "Клієнтські замовлення", "TfrmDIOrders"),
    Open("mniDocuments", "mniDocOutBill", "Рахунки", "TfrmDOBill"),
    Open("mniDocuments", "mniDocOutDelivery", "Розхідні накладні", "TfrmDODelivery"),
    Open("mniDocuments", "mniDocOutChecks", "Товарні чеки", "TfrmDOCheck"),
    Open("mniDocuments", "mniDocOutCheckOrder", "Чек-замовлення", "TfrmDOCheckOrder"),
    Open("mniDocuments", "mniDocIncReturn", "Повернення клієнтом", "TfrmDIReturn"),
    Open("mniDocuments", "mniDocOutReturnG", "Повернення клієнтові", "TfrmDOReturnG"),
    Sep("mniDocuments", "mniSeparator2"),
    Open("mniDocuments", "mniDocIntOff", "Акти списання", "TfrmDIOff"),
    Open("mniDocuments", "mniDocIntRevision", "Інвентаризація", "TfrmDIRevision"),
    Open("mniDocuments", "mniDocIntProduce", "Виробничий лист", "TfrmDIProduce"),
    Open("mniDocuments", "mniDocIntMove", "Внутрішні переміщення", "TfrmDIMove"),
    Open("mniDocuments", "mniDocIntRepair", "Ремонтні роботи", "TfrmDIRepair"),
    Sep("mniDocuments", "mniSeparator4"),
    Open("mniDocuments", "mniDocPayments", "Платіжні документи", "TfrmDAPayments"),
    Open("mniReports", "mniRepTovarRest", "Рух і залишок товару", "TfrmRpRestTovar"),
    Open("mniReports", "mniRepSaleGeneral", "Зведений звіт по продажах", "TfrmRpSaleReport"),
    Open("mniReports", "mniRepSaleStat", "Статистика продаж по групах товару", "TfrmRpSaleStat"),
    Open("mniReports", "mniRepSaleGraph", "Статистика продаж (графік)", "TfrmGrGroupSales"),
    Open("mniReports", "mniRepSalesByProvider", "Статистика продаж по постачальниках",
         "TfrmRpSalesByProvider"),
    Open("mniReports", "mniRepPurchases", "Звіт по покупках клієнтів", "TfrmRpClientsPurchases"),
    Open("mniReports", "mniRepCalcs", "Розрахунки з контрагентами", "TfrmRpCCalcs"),
    Open("mniReports", "mniRepClients", "Звіт по постійних клієнтах", "TfrmRpClients"),
    Open("mniReports", "mniRepNetmarketing", "Звіт по мережевому маркетингу", "TfrmRpNetMarketing"),
    Open("mniReports", "mniRepOrders", "Виконання замовлень", "TfrmServClients"),
    Open("mniReports", "mniRepRestsNow", "Залишки на поточний момент", "TfrmRpRestsNow"),
    Open("mniReports", "mniRepRestExcise", "Залишки акцизного товару", "TfrmRpRestExcise"),
    Open("mniReports", "mniRepAccountState", "Стан банківського рахунку", "TfrmRpAccountState"),
    Open("mniReports", "mniRepCashDesk", "Касовий звіт", "TfrmRpCashdesk"),
    Open("mniReports", "mniRepCashPeriod", "Касовий звіт за період", "TfrmRpCashPeriod"),
    Open("mniReports", "mniRepGuaranties", "Гарантійні обслуговування", "TfrmServGuaranties"),
    Open("mniReports", "mniGivenGuaranties", "Видані гарантійні талони", "TfrmGivenGuaranties"),
    Open("mniReports", "mniRpCaffeeDay", "Звіт по кав'ярні за день", "TfrmRpCaffeeDay"),
    Open("mniReports", "mniRpCaffeeGen", "Звіт по кав'ярні за період", "TfrmRpCaffeGen"),
    Open("mniReports", "mniRepWaiters", "Звіт по офіціантах", "TfrmRepWaiters"),
    Open("mniReports", "mniRepProduce", "Звіт по виробництву: виготовлена продукція",
         "TfrmRpProduce"),
    Open("mniReports", "mniRepProduceRaw", "Звіт по виробництву: затрачена сировина",
         "TfrmRpProduceRaw"),
    Open("mniReports", "mniRepPriceOffset", "Звіт по автоматичній дооцінці", "TfrmRpPriceOffset"),
    Open("mniReports", "wniRepWorktimes", "Звіт про робочий час працівників",
         "TfrmWorkTimesReport"),
    Open("mniReports", "mniRepDailyrepairs", "Звіт про проведені роботи: данний",
         "TfrmRpRepairsDaily"),
    Open("mniReports", "mniRepRepairs", "Звіт про проведені роботи: зведений", "TfrmRpRepairs"),
    Open("mniReports", "mniRepReparers", "Звіт про проведені роботи: по майстрах",
         "TfrmRpReparers"),
    Open("mniReports", "mniRepECR", "Звіт по фіскальному реєстратору", "TfrmRepECR"),
    Open("mniReports", "mniRepBalanceSheet", "Оборотно-сальдова відомість", "TfrmRepBalanceSheet"),
    Open("mniReports", "mniRepBuhAccState", "Проводки по бухгалтерському рахунку",
         "TfrmRpBuhAccState"),
    Open("mniExtensions", "mniExtSpooler", "Черга друку", "TfrmBarcodes"),
    Open("mniExtensions", "mniExtTovCredyt", "Товарний кредит", "TfrmTovCredyt"),
    Open("mniExtensions", "mniExtReduceSystem", "Система знижок", "TfrmReduceSystem"),
    Open("mniExtensions", "mniExtPriceAnalyze", "Аналіз прайс-листів", "TfrmPriceAnalyze"),
    Open("mniExtensions", "mniExtCGroups", "Групи контрагентів", "TfrmCGroups"),
    Open("mniExtensions", "mniExtCourses", "Курси валют", "TfrmCourses"),
    Open("mniExtensions", "mntiExMassSendMail", "Поштова розсилка", "TfrmMassSendMail"),
    Open("mniExtensions", "mniExMassSendSMS", "СМС розсилка", "TfrmMassSendSms"),
    Open("mniExtensions", "mniExOnlCockpit", "Онлайн-магазин", "TfrmOnlCockpit"),
    Open("mniExtensions", "mniExtTovCategories", "Категорії товару", "TfrmTovCatogeires"),
    Open("mniExtensions", "mniExtCabarePlaces", "Кав’ярня: структура", "TfrmCabarePlaces"),
    Open("mniExtensions", "mniExtCabareMenu", "Кав’ярня: меню", "TfrmCabareMenus"),
    Open("mniExtensions", "mniExtCabareContainers", "Кав’ярня: контейнери", "TfrmCabareContainers"),
    Open("mniExtensions", "mniExtEquivalentGoods", "Рівноцінні товари", "TfrmEquivalentGoods"),
    Open("mniExtensions", "mniExtMassRevaluate", "Масова переоцінка", "TfrmMassRevaluate"),
    Open("mniExtensions", "mniExtComplects", "Комплекти", "TfrmComplects"),
    Open("mniExtensions", "mniExtWisdoms", "Афоризми", "TfrmExtWisdoms"),
    Checked("mniService", "mniServExport", "Експорт шаблонів", &M::ExportTemplates),
    Checked("mniService", "mniServImport", "Імпорт шаблонів", &M::ImportTemplates),
    AdminOnly(Open("mniService", "mniServCodeChange", "Заміна коду", "TfrmCodeChange")),
    AdminOnly(Open("mniService", "mniServSettings", "Налаштування", "TfrmOptions")),
    AdminOnly(Open("mniService", "mniConfEditor", "Редактор конфігурації", "TfrmConfEditor")),
    AdminOnly(Open("mniService", "mniServService", "Обслуговування бази даних", "TfrmService")),
    Run("mniService", "mniSendMail", "Відправити лист автору", &M::SendSupportLetter),
    Run("mniService", "mniServAbout", "Про програму", &M::ShowAbout),
    Run("mniWindows", "mniCascade", "Каскадом", &M::CascadeChildren),
    Run("mniWindows", "mniHTile", "Горизонтально", &M::TileChildrenHorizontally),
    Run("mniWindows", "mniVTile", "Вертикально", &M::TileChildrenVertically),
    Sep("mniWindows", "mniSeparator3"),
};

// The order here is the order on the bar. Rows that open a window go through Button; the others
// name a method, and of those only tbtCompositeReport asks for a check of its node. The designated
// initialisers must follow the order in which TCommand declares its members, so Hint stands before
// Click and Click before Rights. Several windows, TfrmRTovar for one, also have a menu item, and
// OpenCommandWindow tells the two ways apart.
const TDorvaToolButton kButtons[] = {
    {.Name = "tbtLogin", .Hint = "Зареєструватись", .Click = &M::LoginByDialog},
    {.Name = "tbtShowOptions", .Hint = "Параметри", .Click = &M::tbtShowOptionsClick},
    {.Name = "tbtReloadForm", .Hint = "Оновити дані", .Click = &M::tbtReloadFormClick},
    {.Name = "tbtSeparator1", .Separator = true},
    Button("tbtRefTovar", "Довідник товарів", "TfrmRTovar"),
    Button("tbtRefContragents", "Довідник контрагентів", "TfrmRCagent"),
    Button("tbtIncPrices", "Прайс-листи", "TfrmDIPrices"),
    Button("tbtIncDelivery", "Прихідні накладні", "TfrmDIDelivery"),
    Button("tbtOutDelivery", "Розхідні накладні", "TfrmDODelivery"),
    Button("tbtOutCheck", "Товарні чеки", "TfrmDOCheck"),
    Button("tbtPayments", "Грошові документи", "TfrmDAPayments"),
    Button("tbtMoveRest", "Оборотно-сальдова відомість", "TfrmRpRestTovar"),
    Button("tbtFinResult", "Звіт про фінансові результати", "TfrmRpSaleReport"),
    Button("tbtTovarRest", "Залишок товару на заданий момент", "TfrmRpRestsNow"),
    Button("tbtBarcodes", "Черга друку штрих-кодів і цінників", "TfrmBarcodes"),
    {.Name = "tbtSeparator2", .Separator = true},
    {.Name = "tbtPreviewReport", .Hint = "Переглянути звіт", .Click = &M::tbtPreviewReportClick},
    {.Name = "tbtCompositeReport",
     .Hint = "Друкувати композитний звіт",
     .Click = &M::CompositeReport,
     .Rights = TCommandRights::Checked},
    {.Name = "tbtPrintReport", .Hint = "Друкувати звіт", .Click = &M::tbtPrintReportClick},
    {.Name = "tbtDesignReport",
     .Hint = "Редагувати вигляд звіту",
     .Click = &M::tbtDesignReportClick},
    {.Name = "tbtConvertDoc", .Hint = "Перетворити документ", .Click = &M::tbtConvertDocClick},
    {.Name = "tbtExportReport", .Hint = "Експорт документу", .Click = &M::tbtExportReportClick},
    {.Name = "tbtMailReport",
     .Hint = "Відправити документ поштою",
     .Click = &M::tbtMailReportClick},
    {.Name = "tbtSeparator3", .Separator = true},
    {.Name = "tbtWhatsNew", .Hint = "Що нового у програмі", .Click = &M::ShowWhatsNew},
};

// DocumentType is a key and not a position: 22 is left out, so type 23 stands at index 21, and the
// table has to be searched instead of indexed. Only the last row, type 70, sets PeriodBeforeId;
// the others keep the default of false. The captions are separate from the menu's and may differ,
// as for type 2. A type must appear once, because the searches stop at the first match.
const TDorvaWindowKind kKinds[] = {
    {1, "TfrmDIDelivery", "Прихідні накладні"},
    {2, "TfrmDODelivery", "Видаткові накладні"},
    {3, "TfrmDOCheck", "Товарні чеки"},
    {4, "TfrmDIRevision", "Інвентаризація"},
    {5, "TfrmBarcodes", "Штрих-коди"},
    {6, "TfrmDOOrders", "Замовлення у постачальників"},
    {7, "TfrmRCagent", "Довідник контрагентів"},
    {8, "TfrmDAPayments", "Платіжні документи"},
    {9, "TfrmDOBill", "Рахунки-фактури"},
    {10, "TfrmDIMove", "Акти прийому-передачі"},
    {11, "TfrmDIReturn", "Повернення від покупців"},
    {12, "TfrmDOReturn", "Повернення постачальникам"},
    {13, "TfrmRWorkers", "Довідник працівників"},
    {14, "TfrmDIOrders", "Клієнтські замовлення"},
    {15, "TfrmRpSaleStat", "Статистика продажів"},
    {16, "TfrmDIOff", "Акти списання"},
    {17, "TfrmRpCashdesk", "Касовий звіт"},
    {18, "TfrmDIPrices", "Прайси"},
    {19, "TfrmTovCredyt", "Товарний кредит"},
    {20, "TfrmDIReturnG", "Повернення від постачальників"},
    {21, "TfrmDOReturnG", "Повернення покупцям"},
    {23, "TfrmRefReceipts", "Рецептурний довідник"},
    {24, "TfrmDIProduce", "Виробничий лист"},
    {25, "TfrmRpProduce", "Звіт по виробництву: виготовлена продукція"},
    {26, "TfrmRpClients", "Звіт по постійних клієнтах"},
    {27, "TfrmRpSaleReport", "Звіт по фінансових результатах"},
    {28, "TfrmRpRestsNow", "Залишки товару на даний момент"},
    {29, "TfrmRpCashPeriod", "Касовий звіт за період"},
    {30, "TfrmRpPriceOffset", "Звіт по дооцінці товару"},
    {31, "TfrmWorkTimesReport", "Звіт про робочий час працівників"},
    {32, "TfrmDIRepair", "Ремонтні роботи"},
    {33, "TfrmRpRepairs", "Звіт про проведені ремонтні роботи"},
    {34, "TfrmRpReparers", "Звіт про проведені ремонтні роботи"},
    {35, "TfrmRpNetMarketing", "Звіт про мережевий маркетинг"},
    {36, "TfrmRpClientsPurchases", "Звіт по покупках контрагентів"},
    {37, "TfrmRpRestTovar", "Рух і залишок товару"},
    {38, "TfrmReduceSystem", "Система знижок"},
    {39, "TfrmCabarePlaces", "Кав’ярня: структруа"},
    {40, "TfrmCabareMenus", "Кавярня: меню"},
    {41, "TfrmCabareContainers", "Кав’ярня: контейнери"},
    {42, "TfrmRpProduceRaw", "Звіт по виробництву: затрачена сировина"},
    {43, "TfrmRpCaffeeDay", "Звіт по кав'ярні за день"},
    {44, "TfrmRpCaffeGen", "Зведений звіт по кав'ярні за період"},
    {45, "TfrmRepWaiters", "Звіт по роботі офіціантів"},
    {46, "TfrmDOCheckOrder", "Чек-замовлення"},
    {47, "TfrmRpRepairsDaily", "Денний звіт про ремонтні роботи"},
    {48, "TfrmRpAccountState", "Стан банківських рахунків"},
    {49, "TfrmPriceAnalyze", "Аналіз цін постачальників"},
    {50, "TfrmRpCCalcs", "Розрахунки з контрагентами"},
    {51, "TfrmCGroups", "Групи контрагентів"},
    {52, "TfrmConfEditor", "Редактор конфігурації"},
    {53, "TfrmCourses", "Курси валют"},
    {54, "TfrmEquivalentGoods", "Рівноцінні товари"},
    {55, "TfrmGivenGuaranties", "Видані гарантійні талони"},
    {56, "TfrmMassSendMail", "Поштова розсилка"},
    {57, "TfrmOptions", "Загальносистемні налаштування"},
    {58, "TfrmRpSalesByProvider", "Статистика продаж по постачальниках"},
    {59, "TfrmRStorages", "Довідник складів"},
    {60, "TfrmRTovar", "Довідник товарів"},
    {61, "TfrmServClients", "Загальний стан виконання замовлень"},
    {62, "TfrmServGuaranties", "Гарантійні обслуговування"},
    {63, "TfrmTovCatogeires", "Категорії товару"},
    {64, "TfrmService", "Обслуговування бази даних"},
    {65, "TfrmCodeChange", "Заміна коду"},
    {66, "TfrmMassRevaluate", "Масова переоцінка товару"},
    {67, "TfrmTagOptions", "Налаштування додаткових параметрів товару"},
    {68, "TfrmRepECR", "Звіт по фіскальному реєстратору"},
    {69, "TfrmRepBalanceSheet", "Оборотно-сальдова відомість"},
    {70, "TfrmRpBuhAccState", "Проводки по бухгалтерському рахунку", true},
};

// Kept apart from kKinds so that these numbers work in one direction only. DorvaDocumentTypeOf
// gives 71 for TfrmComplects, while DorvaWindowKind gives null for 71. Moving a row into kKinds
// would make its type one that can be looked up by number. New rows need numbers that neither
// table uses.
const TDorvaWindowKind kMenuOnly[] = {
    {71, "TfrmComplects", "Комплекти"},
    {72, "TfrmExtWisdoms", "Афоризми"},
    {73, "TfrmOnlCockpit", "Онлайн-магазин"},
    {74, "TfrmRAccounts", "План рахунків"},
    {75, "TfrmMassSendSms", "СМС розсилка"},
    {76, "TfrmRpRestExcise", "Залишки акцизного товару"},
    {77, "TfrmGrGroupSales", "Графік продаж по групах товару"},
    {78, "TfrmRTaxes", "Податки"},
    {79, "TfrmRTags", "Теги"},
    {80, "TfrmRStorefronts", "Інтернет-магазини"},
    {81, "TfrmOnlOrder", "Онлайн-замовлення"},
    {82, "TfrmOnlShipment", "Онлайн-відправлення"},
};

}  // namespace

// The spans point into arrays that live as long as the program, so nothing is copied and a caller
// may keep them. Their length comes from the array, so a new row needs no count changed.
std::span<const TDorvaMenuTop> DorvaMenuTops() { return kTops; }
std::span<const TDorvaMenuItem> DorvaMenuItems() { return kItems; }
std::span<const TDorvaToolButton> DorvaToolButtons() { return kButtons; }
// A caller that wants all the document types has to walk this span and the next one; together they
// cover 1 to 82 without 22.
std::span<const TDorvaWindowKind> DorvaWindowKinds() { return kKinds; }
std::span<const TDorvaWindowKind> DorvaMenuOnlyKinds() { return kMenuOnly; }

// Compares each row's number in turn: 23 passes over the first 21 rows and returns the row of
// TfrmRefReceipts. The pointer leads into the table itself, so the caller does not own it, and it
// must be tested for null before use.
const TDorvaWindowKind* DorvaWindowKind(int documentType) {
  for (const TDorvaWindowKind& k : kKinds)
    if (k.DocumentType == documentType) return &k;
  return nullptr;
}

// The class name has to match exactly, including case. TfrmRTags is found in no row of kKinds, so
// the second loop gives its 79. No row uses 0, which makes 0 a clear answer for an unknown class.
int DorvaDocumentTypeOf(const QString& windowClass) {
  for (const TDorvaWindowKind& k : kKinds)
    if (windowClass == QLatin1String(k.Window)) return k.DocumentType;
  for (const TDorvaWindowKind& k : kMenuOnly)
    if (windowClass == QLatin1String(k.Window)) return k.DocumentType;
  return 0;
}

// Serves to find the rights rule of a window that was not opened from its own menu item. A new
// window without an item needs a row in kBorrowed, or the answer for it is null.
const TDorvaMenuItem* DorvaMenuItemFor(const QString& windowClass) {
  // Windows without a menu item of their own take the rule of the window they belong to.
  static const std::pair<const char*, const char*> kBorrowed[] = {{"TfrmTagOptions", "TfrmRTags"}};
  // Works on a copy, so the caller's string stays untouched. For TfrmTagOptions the copy becomes
  // TfrmRTags, and the search below then returns the row mniRefTags. The owner named in a pair
  // must have an item in kItems itself, otherwise the borrowing leads to null.
  QString window = windowClass;
  for (const auto& [own, owner] : kBorrowed)
    if (window == QLatin1String(own)) window = QLatin1String(owner);
  // Separators and commands that run a method have no window class and are passed over. With
  // several items for one class the first row wins, so the order of kItems would then decide whose
  // rule applies.
  for (const TDorvaMenuItem& item : kItems)
    if (item.Window && window == QLatin1String(item.Window)) return &item;
  return nullptr;
}
