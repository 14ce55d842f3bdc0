#include "u_dorvatables.h"

#include <iterator>

namespace {

using C = TDorvaCommand;

const TDorvaMenuTop kTops[] = {
    {"mniFile", "Файл"},     {"mniReferences", "Довідники"},  {"mniDocuments", "Документи"},
    {"mniReports", "Звіти"}, {"mniExtensions", "Розширення"}, {"mniService", "Службове"},
    {"mniWindows", "Вікна"},
};

const TDorvaMenuItem kItems[] = {
    {"mniFile", "mniFileOpen", "Відкрити документ...", C::FileOpen},
    {"mniFile", "mniFileSave", "Зберегти документ...", C::FileSave},
    {"mniFile", "mniFileImport", "Імпорт документу...", C::FileImport},
    {"mniFile", "mniFileExit", "Вихід", C::FileExit, nullptr, true, false},

    {"mniReferences", "mniRefTovar", "Товари", C::OpenWindow, "TfrmRTovar"},
    {"mniReferences", "mniRefCagents", "Контрагенти", C::OpenWindow, "TfrmRCagent"},
    {"mniReferences", "mniRefOperators", "Працівники", C::OpenWindow, "TfrmRWorkers"},
    {"mniReferences", "mniRefStorages", "Склади", C::OpenWindow, "TfrmRStorages"},
    {"mniReferences", "mniRefReceipts", "Рецептурний довідник", C::OpenWindow, "TfrmRefReceipts"},
    {"mniReferences", "mniRefAccounts", "План рахунків", C::OpenWindow, "TfrmRAccounts"},
    {"mniReferences", "mniRefTaxes", "Податки", C::OpenWindow, "TfrmRTaxes"},
    {"mniReferences", "mniRefTags", "Теги", C::OpenWindow, "TfrmRTags"},
    {"mniReferences", "mniRefStorefronts", "Інтернет-магазини", C::OpenWindow, "TfrmRStorefronts"},

    {"mniDocuments", "mniDocIncPrice", "Прайс-листи", C::OpenWindow, "TfrmDIPrices"},
    {"mniDocuments", "mniDocOutOrder", "Замовлення у постачальників", C::OpenWindow,
     "TfrmDOOrders"},
    {"mniDocuments", "mniDocOnlOrder", "Онлайн-замовлення", C::OpenWindow, "TfrmOnlOrder"},
    {"mniDocuments", "mniDocOnlShipment", "Онлайн-відправлення", C::OpenWindow, "TfrmOnlShipment"},
    {"mniDocuments", "mniDocIncDelivery", "Прихідні накладні", C::OpenWindow, "TfrmDIDelivery"},
    {"mniDocuments", "mniDocOutReturn", "Повернення постачальнику", C::OpenWindow, "TfrmDOReturn"},
    {"mniDocuments", "mniDocIncReturnG", "Повернення від постачальника", C::OpenWindow,
     "TfrmDIReturnG"},
    {"mniDocuments", "mniSeparator1", "", C::Separator},
    {"mniDocuments", "mniDocIncOrder", "Клієнтські замовлення", C::OpenWindow, "TfrmDIOrders"},
    {"mniDocuments", "mniDocOutBill", "Рахунки", C::OpenWindow, "TfrmDOBill"},
    {"mniDocuments", "mniDocOutDelivery", "Розхідні накладні", C::OpenWindow, "TfrmDODelivery"},
    {"mniDocuments", "mniDocOutChecks", "Товарні чеки", C::OpenWindow, "TfrmDOCheck"},
    {"mniDocuments", "mniDocOutCheckOrder", "Чек-замовлення", C::OpenWindow, "TfrmDOCheckOrder"},
    {"mniDocuments", "mniDocIncReturn", "Повернення клієнтом", C::OpenWindow, "TfrmDIReturn"},
    {"mniDocuments", "mniDocOutReturnG", "Повернення клієнтові", C::OpenWindow, "TfrmDOReturnG"},
    {"mniDocuments", "mniSeparator2", "", C::Separator},
    {"mniDocuments", "mniDocIntOff", "Акти списання", C::OpenWindow, "TfrmDIOff"},
    {"mniDocuments", "mniDocIntRevision", "Інвентаризація", C::OpenWindow, "TfrmDIRevision"},
    {"mniDocuments", "mniDocIntProduce", "Виробничий лист", C::OpenWindow, "TfrmDIProduce"},
    {"mniDocuments", "mniDocIntMove", "Внутрішні переміщення", C::OpenWindow, "TfrmDIMove"},
    {"mniDocuments", "mniDocIntRepair", "Ремонтні роботи", C::OpenWindow, "TfrmDIRepair"},
    {"mniDocuments", "mniSeparator4", "", C::Separator},
    {"mniDocuments", "mniDocPayments", "Платіжні документи", C::OpenWindow, "TfrmDAPayments"},

    {"mniReports", "mniRepTovarRest", "Рух і залишок товару", C::OpenWindow, "TfrmRpRestTovar"},
    {"mniReports", "mniRepSaleGeneral", "Зведений звіт по продажах", C::OpenWindow,
     "TfrmRpSaleReport"},
    {"mniReports", "mniRepSaleStat", "Статистика продаж по групах товару", C::OpenWindow,
     "TfrmRpSaleStat"},
    {"mniReports", "mniRepSaleGraph", "Статистика продаж (графік)", C::OpenWindow,
     "TfrmGrGroupSales"},
    {"mniReports", "mniRepSalesByProvider", "Статистика продаж по постачальниках", C::OpenWindow,
     "TfrmRpSalesByProvider"},
    {"mniReports", "mniRepPurchases", "Звіт по покупках клієнтів", C::OpenWindow,
     "TfrmRpClientsPurchases"},
    {"mniReports", "mniRepCalcs", "Розрахунки з контрагентами", C::OpenWindow, "TfrmRpCCalcs"},
    {"mniReports", "mniRepClients", "Звіт по постійних клієнтах", C::OpenWindow, "TfrmRpClients"},
    {"mniReports", "mniRepNetmarketing", "Звіт по мережевому маркетингу", C::OpenWindow,
     "TfrmRpNetMarketing"},
    {"mniReports", "mniRepOrders", "Виконання замовлень", C::OpenWindow, "TfrmServClients"},
    {"mniReports", "mniRepRestsNow", "Залишки на поточний момент", C::OpenWindow, "TfrmRpRestsNow"},
    {"mniReports", "mniRepRestExcise", "Залишки акцизного товару", C::OpenWindow,
     "TfrmRpRestExcise"},
    {"mniReports", "mniRepAccountState", "Стан банківського рахунку", C::OpenWindow,
     "TfrmRpAccountState"},
    {"mniReports", "mniRepCashDesk", "Касовий звіт", C::OpenWindow, "TfrmRpCashdesk"},
    {"mniReports", "mniRepCashPeriod", "Касовий звіт за період", C::OpenWindow, "TfrmRpCashPeriod"},
    {"mniReports", "mniRepGuaranties", "Гарантійні обслуговування", C::OpenWindow,
     "TfrmServGuaranties"},
    {"mniReports", "mniGivenGuaranties", "Видані гарантійні талони", C::OpenWindow,
     "TfrmGivenGuaranties"},
    {"mniReports", "mniRpCaffeeDay", "Звіт по кав'ярні за день", C::OpenWindow, "TfrmRpCaffeeDay"},
    {"mniReports", "mniRpCaffeeGen", "Звіт по кав'ярні за період", C::OpenWindow, "TfrmRpCaffeGen"},
    {"mniReports", "mniRepWaiters", "Звіт по офіціантах", C::OpenWindow, "TfrmRepWaiters"},
    {"mniReports", "mniRepProduce", "Звіт по виробництву: виготовлена продукція", C::OpenWindow,
     "TfrmRpProduce"},
    {"mniReports", "mniRepProduceRaw", "Звіт по виробництву: затрачена сировина", C::OpenWindow,
     "TfrmRpProduceRaw"},
    {"mniReports", "mniRepPriceOffset", "Звіт по автоматичній дооцінці", C::OpenWindow,
     "TfrmRpPriceOffset"},
    {"mniReports", "wniRepWorktimes", "Звіт про робочий час працівників", C::OpenWindow,
     "TfrmWorkTimesReport"},
    {"mniReports", "mniRepDailyrepairs", "Звіт про проведені роботи: данний", C::OpenWindow,
     "TfrmRpRepairsDaily"},
    {"mniReports", "mniRepRepairs", "Звіт про проведені роботи: зведений", C::OpenWindow,
     "TfrmRpRepairs"},
    {"mniReports", "mniRepReparers", "Звіт про проведені роботи: по майстрах", C::OpenWindow,
     "TfrmRpReparers"},
    {"mniReports", "mniRepECR", "Звіт по фіскальному реєстратору", C::OpenWindow, "TfrmRepECR"},
    {"mniReports", "mniRepBalanceSheet", "Оборотно-сальдова відомість", C::OpenWindow,
     "TfrmRepBalanceSheet"},
    {"mniReports", "mniRepBuhAccState", "Проводки по бухгалтерському рахунку", C::OpenWindow,
     "TfrmRpBuhAccState"},

    {"mniExtensions", "mniExtSpooler", "Черга друку", C::OpenWindow, "TfrmBarcodes"},
    {"mniExtensions", "mniExtTovCredyt", "Товарний кредит", C::OpenWindow, "TfrmTovCredyt"},
    {"mniExtensions", "mniExtReduceSystem", "Система знижок", C::OpenWindow, "TfrmReduceSystem"},
    {"mniExtensions", "mniExtPriceAnalyze", "Аналіз прайс-листів", C::OpenWindow,
     "TfrmPriceAnalyze"},
    {"mniExtensions", "mniExtCGroups", "Групи контрагентів", C::OpenWindow, "TfrmCGroups"},
    {"mniExtensions", "mniExtCourses", "Курси валют", C::OpenWindow, "TfrmCourses"},
    {"mniExtensions", "mntiExMassSendMail", "Поштова розсилка", C::OpenWindow, "TfrmMassSendMail"},
    {"mniExtensions", "mniExMassSendSMS", "СМС розсилка", C::OpenWindow, "TfrmMassSendSms"},
    {"mniExtensions", "mniExOnlCockpit", "Онлайн-магазин", C::OpenWindow, "TfrmOnlCockpit"},
    {"mniExtensions", "mniExtTovCategories", "Категорії товару", C::OpenWindow,
     "TfrmTovCatogeires"},
    {"mniExtensions", "mniExtCabarePlaces", "Кав’ярня: структура", C::OpenWindow,
     "TfrmCabarePlaces"},
    {"mniExtensions", "mniExtCabareMenu", "Кав’ярня: меню", C::OpenWindow, "TfrmCabareMenus"},
    {"mniExtensions", "mniExtCabareContainers", "Кав’ярня: контейнери", C::OpenWindow,
     "TfrmCabareContainers"},
    {"mniExtensions", "mniExtEquivalentGoods", "Рівноцінні товари", C::OpenWindow,
     "TfrmEquivalentGoods"},
    {"mniExtensions", "mniExtMassRevaluate", "Масова переоцінка", C::OpenWindow,
     "TfrmMassRevaluate"},
    {"mniExtensions", "mniExtComplects", "Комплекти", C::OpenWindow, "TfrmComplects"},
    {"mniExtensions", "mniExtWisdoms", "Афоризми", C::OpenWindow, "TfrmExtWisdoms"},

    {"mniService", "mniServExport", "Експорт шаблонів", C::TemplateExport},
    {"mniService", "mniServImport", "Імпорт шаблонів", C::TemplateImport},
    {"mniService", "mniServCodeChange", "Заміна коду", C::OpenWindow, "TfrmCodeChange"},
    {"mniService", "mniServSettings", "Налаштування", C::OpenWindow, "TfrmOptions"},
    {"mniService", "mniConfEditor", "Редактор конфігурації", C::OpenWindow, "TfrmConfEditor"},
    {"mniService", "mniServService", "Обслуговування бази даних", C::OpenWindow, "TfrmService"},
    {"mniService", "mniSendMail", "Відправити лист автору", C::SendMail, nullptr, true, false},
    {"mniService", "mniServAbout", "Про програму", C::About, nullptr, true, false},

    {"mniWindows", "mniCascade", "Каскадом", C::Cascade, nullptr, true, false},
    {"mniWindows", "mniHTile", "Горизонтально", C::TileHorizontal, nullptr, true, false},
    {"mniWindows", "mniVTile", "Вертикально", C::TileVertical, nullptr, true, false},
    {"mniWindows", "mniSeparator3", "", C::Separator},
};

const TDorvaToolButton kButtons[] = {
    {"tbtLogin", "Зареєструватись", C::Login},
    {"tbtShowOptions", "Параметри", C::ShowOptions},
    {"tbtReloadForm", "Оновити дані", C::ReloadForm},
    {"tbtSeparator1", "", C::Separator},
    {"tbtRefTovar", "Довідник товарів", C::OpenWindow, "TfrmRTovar"},
    {"tbtRefContragents", "Довідник контрагентів", C::OpenWindow, "TfrmRCagent"},
    {"tbtIncPrices", "Прайс-листи", C::OpenWindow, "TfrmDIPrices"},
    {"tbtIncDelivery", "Прихідні накладні", C::OpenWindow, "TfrmDIDelivery"},
    {"tbtOutDelivery", "Розхідні накладні", C::OpenWindow, "TfrmDODelivery"},
    {"tbtOutCheck", "Товарні чеки", C::OpenWindow, "TfrmDOCheck"},
    {"tbtPayments", "Грошові документи", C::OpenWindow, "TfrmDAPayments"},
    {"tbtMoveRest", "Оборотно-сальдова відомість", C::OpenWindow, "TfrmRpRestTovar"},
    {"tbtFinResult", "Звіт про фінансові результати", C::OpenWindow, "TfrmRpSaleReport"},
    {"tbtTovarRest", "Залишок товару на заданий момент", C::OpenWindow, "TfrmRpRestsNow"},
    {"tbtBarcodes", "Черга друку штрих-кодів і цінників", C::OpenWindow, "TfrmBarcodes"},
    {"tbtSeparator2", "", C::Separator},
    {"tbtPreviewReport", "Переглянути звіт", C::Preview},
    {"tbtCompositeReport", "Друкувати композитний звіт", C::Composite},
    {"tbtPrintReport", "Друкувати звіт", C::Print},
    {"tbtDesignReport", "Редагувати вигляд звіту", C::Design},
    {"tbtConvertDoc", "Перетворити документ", C::ConvertDoc},
    {"tbtExportReport", "Експорт документу", C::Export},
    {"tbtMailReport", "Відправити документ поштою", C::Mail},
    {"tbtSeparator3", "", C::Separator},
    {"tbtWhatsNew", "Що нового у програмі", C::WhatsNew},
};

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

std::span<const TDorvaMenuTop> DorvaMenuTops() { return kTops; }
std::span<const TDorvaMenuItem> DorvaMenuItems() { return kItems; }
std::span<const TDorvaToolButton> DorvaToolButtons() { return kButtons; }
std::span<const TDorvaWindowKind> DorvaWindowKinds() { return kKinds; }
std::span<const TDorvaWindowKind> DorvaMenuOnlyKinds() { return kMenuOnly; }

const TDorvaWindowKind* DorvaWindowKind(int documentType) {
  for (const TDorvaWindowKind& k : kKinds)
    if (k.DocumentType == documentType) return &k;
  return nullptr;
}

int DorvaDocumentTypeOf(const QString& windowClass) {
  for (const TDorvaWindowKind& k : kKinds)
    if (windowClass == QLatin1String(k.Window)) return k.DocumentType;
  for (const TDorvaWindowKind& k : kMenuOnly)
    if (windowClass == QLatin1String(k.Window)) return k.DocumentType;
  return 0;
}

const TDorvaMenuItem* DorvaMenuItemFor(const QString& windowClass) {
  // Windows without a menu item of their own take the rule of the window they belong to.
  static const std::pair<const char*, const char*> kBorrowed[] = {{"TfrmTagOptions", "TfrmRTags"}};
  QString window = windowClass;
  for (const auto& [own, owner] : kBorrowed)
    if (window == QLatin1String(own)) window = QLatin1String(owner);
  for (const TDorvaMenuItem& item : kItems)
    if (item.Window && window == QLatin1String(item.Window)) return &item;
  return nullptr;
}
