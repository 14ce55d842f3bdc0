/*
 * Supplies the functions that report templates may call: their declarations for the designer and
 * the getters that compute their values. A call is answered in two steps: MakeReportContext
 * captures the active window, the arguments and three flags, and the getter found under the
 * function's upper-case name uses those flags to choose between the real value and a placeholder.
 * The declarations and the getters are separate lists joined only by name, so a function added,
 * renamed or removed in one must be changed in the other too. ReportFileName stands apart from
 * this and turns a template's name into a usable file name.
 */
#include "main/u_reportfunctions.h"

#include <QDate>
#include <QRegularExpression>

#include "core/u_utils.h"
#include "forms/f_parentchild.h"
#include "link/u_fiscalfields.h"
#include "main/f_parentmain.h"
#include "u_reportvalue.h"

namespace {

// A macro rather than a function because QStringLiteral accepts only string literals; a
// description split into several adjacent literals still arrives as one argument.
#define KFN(name, decl, descr) \
  TReportUserFunction { QStringLiteral(name), QStringLiteral(decl), QStringLiteral(descr) }

// Reads a date argument from a date-time, a date or a text in day.month.year order: "05.03.2024"
// is 5 March 2024, while "2024-03-05" gives an invalid date.
QDate ArgDate(const QVariant& v) {
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  if (v.typeId() == QMetaType::QString)
    return QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
  // Other types, numbers included, end here, so the numeric placeholder ReportNoDate passed as an
  // argument counts as no date.
  return {};
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the returned
// reference. The declared result type describes the real value only; a placeholder may have
// another type.
const std::vector<TReportUserFunction>& ReportUserFunctions() {
  static const std::vector<TReportUserFunction> functions = {
      KFN("PRROFiscalNumber", "function PRROFiscalNumber: string",
          "Повертає фіскальний номер поточного ПРРО."),
      KFN("PRROOrgName", "function PRROOrgName: string",
          "Повертає назву організації (підприємця) на котру зареєстровано ПРРО."),
      KFN("PRROShiftID", "function PRROShiftID: integer",
          "Повертає ідентифікатор поточної фіскальної зміни."),
      KFN("PRROShiftStatus", "function PRROShiftStatus: Integer",
          "Повертає статус поточної фіскальної зміни (0 - активна, 1 - закрита)."),
      KFN("PRROCurrentNumber", "function PRROCurrentNumber: String",
          "Повертає фіскальний номер поточного фіскального чеку."),
      KFN("PRROCurrentDate", "function PRROCurrentDate: TDate",
          "Повертає дату фіскалізації поточного фіскального чеку."),
      KFN("PRROCurrentTime", "function PRROCurrentTime: TTime",
          "Повертає час фіскалізації поточного фіскального чеку."),
      KFN("PRROCurrentSumm", "function PRROCurrentSumm: Double",
          "Повертає суму поточного фіскального чеку."),
      KFN("PRROCurrentCheckURL", "function PRROCurrentCheckURL: string",
          "Повертає УРЛ для перевірки поточного фіскального чеку."),
      KFN("LastPaymentID", "function LastPaymentID: Integer", "Повертає ІД поточного платежу."),
      KFN("LastPaymentContragentID", "function LastPaymentContragentID: Integer",
          "Повертає ІД контрагента поточного платежу."),
      KFN("LastPaymentStorageID", "function LastPaymentStorageID: Integer",
          "Повертає ІД складу для поточного платежу."),
      KFN("LastPaymentCashdeskID", "function LastPaymentCashdeskID: Integer",
          "Повертає ІД каси для поточного платежу."),
      KFN("LastPaymentOperatorID", "function LastPaymentOperatorID: Integer",
          "Повертає ІД оператора для поточного платежу."),
      KFN("LastPaymentSumm", "function LastPaymentSumm: Double",
          "Повертає суму поточного платежу."),
      KFN("LastPaymentReason", "function LastPaymentReason: String",
          "Повертає текст призначення поточного платежу."),
      KFN("LastPaymentDate", "function LastPaymentDate: TDate", "Повертає дату поточного платежу."),
      KFN("LastPaymentType", "function LastPaymentType: Integer",
          "Повертає тип поточного платежу."),
      KFN("LastPaymentIncoming", "function LastPaymentIncoming: Boolean",
          "Повертає TRUE вхідного поточного платежу i FALSE для вихідної оплати."),
      KFN("GetDB8", "function GetDB8: String", "Повертає останніх 8 байт UUID бази даних."),
      KFN("GetDBUUID", "function GetDBUUID: String", "Повертає UUID бази даних."),
      KFN("GetStartDate", "function GetStartDate: date",
          "Початок робочого проміжку для активного вікна."),
      KFN("GetStopDate", "function GetStopDate: date",
          "Кінець робочого проміжку для активного вікна."),
      KFN("GetStorage", "function GetStorage: integer", "Ідентифікатор поточного складу."),
      KFN("GetCashdesk", "function GetCashdesk: integer",
          "Ідентифікатор поточного касового місця."),
      KFN("MoneyToString", "function MoneyToString(S: Currency; kpk:boolean; usd:boolean):string",
          "Повертає суму прописом. S - власне сума, kpk - чи друкувати копійки цифрами; usd - чи "
          "писати долари "
          "замість гривень."),
      KFN("DateForDocs", "function DateForDocs(d: TDateTime): string",
          "Повертає дату у родовому відмінку для документів."),
      KFN("GetInitials", "function GetInitials(s: string): string",
          "Повертає прізвище і ініціали для S якщо S - повне ім'я людини."),
  };
  return functions;
}

// Taken afresh for a call, because the active window and the state of the register can change
// between two calls. ChildForm is a plain pointer, so a context must not outlive the window it was
// made for.
TReportContext MakeReportContext(const TfrmParentMain& main, const QVariantList& params) {
  TReportContext c;
  c.ChildForm = main.ActiveListWindow();
  const TFiscalFields* fiscal = main.FiscalFields();
  // FiscalFields may be null, so it is tested before the register is asked; having the fields is
  // not enough, the register must also be available.
  c.IsPRRO = main.IsCashDesk() && fiscal && fiscal->Register.Available();
  const bool dorva = main.IsBackOffice();
  // A window has one document type, so IsReceipt and IsPayment are never both true, and without an
  // active window both stay false.
  c.IsReceipt = dorva && c.ChildForm && c.ChildForm->DocumentType() == 3;
  c.IsPayment = dorva && c.ChildForm && c.ChildForm->DocumentType() == 8;
  c.Params = params;
  return c;
}

// The getters keep a pointer to the main window, which must therefore outlive the returned table.
// The helper lambdas below are captured by value, so they remain usable inside the getters after
// this function has returned.
QHash<QString, TValueGetter> MakeValueGetters(const TfrmParentMain& main) {
  const TfrmParentMain* m = &main;
  QHash<QString, TValueGetter> g;
  // Asked only where the context admits them, which needs fields (or is the back office's
  // journal, whose program carries them).
  static const TFiscalFields none;
  // Fetches the fields at each use instead of once here, so a getter sees a receipt or payment
  // made after the table was built. The reference is either to the window's own fields or to the
  // shared empty ones.
  auto f = [m]() -> const TFiscalFields& {
    const TFiscalFields* fields = m->FiscalFields();
    return fields ? *fields : none;
  };
  // The fiscal register and the fiscal receipt.
  auto prro = [](const TReportContext& c) { return c.IsPRRO || c.IsReceipt; };
  // In the payment journal IsPayment alone is true, so LASTPAYMENTID gives the real id there while
  // PRROFISCALNUMBER still gives the dashes.
  auto pay = [](const TReportContext& c) { return c.IsPRRO || c.IsPayment; };
  g.insert(QStringLiteral("PRROFISCALNUMBER"), [=](const TReportContext& c) {
    return prro(c) ? QVariant(f().Register.FiscalNum()) : QVariant(ReportNoText);
  });
  g.insert(QStringLiteral("PRROORGNAME"), [=](const TReportContext& c) {
    return prro(c) ? QVariant(f().Register.OrgName()) : QVariant(ReportNoText);
  });
  g.insert(QStringLiteral("PRROSHIFTID"), [=](const TReportContext& c) {
    return QVariant(qint64(prro(c) ? f().Register.ActiveShiftID() : -1));
  });
  g.insert(QStringLiteral("PRROSHIFTSTATUS"), [=](const TReportContext& c) {
    // By the declared meaning 0 is an active shift and 1 a closed one, so the placeholder has to
    // be -1 to differ from both.
    return QVariant(qint64(prro(c) ? f().Register.ActiveShiftStatus() : -1));
  });
  g.insert(QStringLiteral("PRROCURRENTNUMBER"), [=](const TReportContext& c) {
    return prro(c) ? QVariant(f().Receipt.FiscalNumber) : QVariant(ReportNoText);
  });
  g.insert(QStringLiteral("PRROCURRENTDATE"), [=](const TReportContext& c) {
    // Both branches are wrapped in QVariant because their types differ: a template gets the
    // receipt's date inside the context and a whole number outside it.
    return prro(c) ? QVariant(f().Receipt.FiscalDate) : QVariant(ReportNoDate);
  });
  g.insert(QStringLiteral("PRROCURRENTTIME"), [=](const TReportContext& c) {
    return prro(c) ? QVariant(f().Receipt.FiscalTime) : QVariant(qint64(0));
  });
  g.insert(QStringLiteral("PRROCURRENTSUMM"), [=](const TReportContext& c) {
    // fromValue stores the TDecimal itself, so the sum is not turned into a floating-point number
    // on its way to the template.
    return QVariant::fromValue(prro(c) ? f().Receipt.Summ : TDecimal(-1));
  });
  g.insert(QStringLiteral("PRROCURRENTCHECKURL"), [=](const TReportContext& c) {
    return prro(c) ? QVariant(f().Receipt.CheckURL) : QVariant(ReportNoText);
  });
  // The last payment.
  auto payInt = [=](int TPaymentParams::*field) {
    // Makes one getter per whole-number field of the payment. The member pointer is fixed now, but
    // the payment is looked up at the call: payInt(&TPaymentParams::StorageID) later reads
    // f().LastPayment.StorageID, or gives -1 outside the context.
    return [=](const TReportContext& c) {
      return QVariant(qint64(pay(c) ? f().LastPayment.*field : -1));
    };
  };
  g.insert(QStringLiteral("LASTPAYMENTID"), payInt(&TPaymentParams::PaymentID));
  g.insert(QStringLiteral("LASTPAYMENTCONTRAGENTID"), payInt(&TPaymentParams::ContragentID));
  g.insert(QStringLiteral("LASTPAYMENTSTORAGEID"), payInt(&TPaymentParams::StorageID));
  g.insert(QStringLiteral("LASTPAYMENTCASHDESKID"), payInt(&TPaymentParams::CashdeskID));
  g.insert(QStringLiteral("LASTPAYMENTOPERATORID"), payInt(&TPaymentParams::OperatorID));
  g.insert(QStringLiteral("LASTPAYMENTTYPE"), payInt(&TPaymentParams::PayType));
  g.insert(QStringLiteral("LASTPAYMENTSUMM"), [=](const TReportContext& c) {
    return QVariant::fromValue(pay(c) ? f().LastPayment.PaySumm : TDecimal(-1));
  });
  g.insert(QStringLiteral("LASTPAYMENTREASON"), [=](const TReportContext& c) {
    return pay(c) ? QVariant(f().LastPayment.PayReason) : QVariant(ReportNoText);
  });
  g.insert(QStringLiteral("LASTPAYMENTDATE"), [=](const TReportContext& c) {
    return pay(c) ? QVariant(f().LastPayment.PayDate) : QVariant(ReportNoDate);
  });
  // The placeholder here is false, which a template cannot tell from an outgoing payment.
  g.insert(QStringLiteral("LASTPAYMENTINCOMING"),
           [=](const TReportContext& c) { return QVariant(pay(c) && f().LastPayment.Incoming); });
  // Always answered.
  g.insert(QStringLiteral("GETDB8"),
           [=](const TReportContext&) { return QVariant(m->Session().DatabaseUUID8()); });
  g.insert(QStringLiteral("GETDBUUID"),
           [=](const TReportContext&) { return QVariant(m->Session().DatabaseUUID()); });
  // Without a list window the working period is today.
  g.insert(QStringLiteral("GETSTARTDATE"), [](const TReportContext& c) {
    return QVariant(c.ChildForm ? c.ChildForm->StartDate() : QDate::currentDate());
  });
  g.insert(QStringLiteral("GETSTOPDATE"), [](const TReportContext& c) {
    return QVariant(c.ChildForm ? c.ChildForm->StopDate() : QDate::currentDate());
  });
  g.insert(QStringLiteral("GETSTORAGE"),
           [=](const TReportContext&) { return QVariant(qint64(m->Session().StorageID())); });
  g.insert(QStringLiteral("GETCASHDESK"),
           [=](const TReportContext&) { return QVariant(qint64(m->Session().CachedeskID())); });
  g.insert(QStringLiteral("MONEYTOSTRING"), [](const TReportContext& c) {
    // QVariantList::value gives an empty variant for an argument that was not passed, so a short
    // argument list does not read past its end. The amount is handed over as a whole number of
    // ten-thousandths: 12.5 becomes 125000.
    const TDecimal amount = ReportToDecimal(c.Params.value(0));
    return QVariant(AmountToWords(amount.Rescaled(4).Mantissa(), ReportToBool(c.Params.value(1)),
                                  ReportToBool(c.Params.value(2))));
  });
  g.insert(QStringLiteral("DATEFORDOCS"), [](const TReportContext& c) {
    // A missing or unreadable date prints as empty text rather than as a wrong date.
    const QDate d = ArgDate(c.Params.value(0));
    return QVariant(d.isValid() ? FormatDateForDocs(d) : QString());
  });
  g.insert(QStringLiteral("GETINITIALS"), [](const TReportContext& c) {
    return QVariant(MakeInitials(c.Params.value(0).toString()));
  });
  return g;
}

// Different names can end up alike: "a/b" and "a:b" both become "a_b", so the result is no unique
// key.
QString ReportFileName(const QString& reportName) {
  QString name = reportName;
  // The raw string passes \x00 and \x1f as written to the regular expression, which reads them as
  // the range of control characters. Compiled once and then reused.
  static const QRegularExpression bad(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])"));
  name.replace(bad, QStringLiteral("_"));
  // Runs after the separators are gone: "../a:b" is ".._a_b" by now and becomes "__a_b".
  name.replace(QStringLiteral(".."), QStringLiteral("_"));
  // Trimmed before the leading dots are removed, so that a dot behind leading spaces is found as
  // well: " .abc" becomes "abc".
  name = name.trimmed();
  while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
  // A name such as "." or one of spaces only has nothing left by now and takes the fixed name.
  return name.isEmpty() ? QStringLiteral("report") : name;
}
