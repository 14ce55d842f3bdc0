// The main window's services for every window: e-mail (the built-in sender or an external
// mail program), SMS queued for the outside sender, the stock line of the status bar, the
// conversion list, and opening windows from menu items and tool buttons after the rights check.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "dialogs/d_login.h"
#include "forms/f_parentchild.h"
#include "link/u_pellix.h"
#include "link/u_sendmail.h"
#include "main/f_parentmain.h"
#include "main/u_reportfunctions.h"
#include "session/u_session.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportvalue.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Both mail routes show this one text, so the user gets the same wording whichever sender failed.
// Technical reasons go to the log, and only MailSent may add a second line to it.
const QString MailFailedText = QStringLiteral(
    "Не вдалось відправити пошту. Перевірте службові налаштування відправника та адресу "
    "одержувача.");

// The size check catches a short write. The flush matters because QFile buffers its output, so a
// full disk may show only at that point. The destructor closes the file on return, before the
// external program is started.
bool WriteBodyFile(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = text.toUtf8();
  return f.write(bytes) == bytes.size() && f.flush();
}

// The demangler allocates its buffer with malloc, so the caller must release it with free, not
// delete. On a nonzero status the raw type name is used instead, and freeing a null pointer does
// nothing.
QString DemangledName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString result =
      status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(type.name());
  std::free(name);
  return result;
}

// The quantity as the stock line writes it: the shortest form, "," before decimals.
QString RestText(const TDecimal& rest) { return ReportDecimalText(rest, QLatin1Char(',')); }

// Money as the status bar writes it: "1 234,50 грн".
QString MoneyText(const TDecimal& price) {
  TReportFormatSettings fs;
  fs.ThousandSeparator = QLatin1Char(' ');
  return FormatReportNumber(QStringLiteral("#,##0.00"), QVariant::fromValue(price), fs) +
         QStringLiteral(" грн");
}

}  // namespace

// --- mail -----------------------------------------------------------------------------------

void TMainReports::SendMail(const QString& Host, const QString& Subject, const QString& pTo,
                            const QString& CCList, const QString& From, const QString& TextBody,
                            const QString& HTMLBody, const QString& login, const QString& password,
                            const QString& attach, TMailSentCallback OnResult) {
  // Without host settings the node is nil, and the send then goes to the built-in sender at the
  // end of the method.
  const TSettingsNode ext = FMain.HostSettings()
                                ? FMain.HostSettings()->Root().Node(QStringLiteral("extmailer"))
                                : TSettingsNode();
  if (!ext.IsNil() && ext.GetBool(QStringLiteral("enabled"), false)) {
    // The external mail program: one argument per value, never a shell line; body files in a
    // folder of this run only; success only when the program ends with 0.
    QPointer<TfrmParentMain> self(&FMain);
    // Each outcome of the external route ends here, and true means failure. It captures by value
    // because it outlives SendMail, which returns while the program is still running. The log line
    // and the error message come first. OnResult is then called only if one was given and the main
    // window still exists.
    auto finish = [self, OnResult](bool failed, const QString& reason) {
      if (failed) {
        LogLine(llError, QStringLiteral("Mail send failed: %1").arg(reason));
        ShowError(MailFailedText);
      } else {
        LogLine(llInfo, QStringLiteral("Mail sent successfully"));
      }
      if (OnResult && self) OnResult(failed);
    };
    // QTemporaryDir deletes its folder when destroyed. The shared pointer is copied into the
    // handlers below, which keeps the body files in place after SendMail returns. On an early
    // return the last copy goes and the folder with it.
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid()) {
      finish(true, QStringLiteral("no temporary folder: ") + dir->errorString());
      return;
    }
    // The server is read from the settings node, not from Host. The log path is relative, so it is
    // resolved against the working directory set below, the program folder.
    QStringList args{QStringLiteral("-to"),       pTo,
                     QStringLiteral("-from"),     From,
                     QStringLiteral("+cc"),       QStringLiteral("+bc"),
                     QStringLiteral("-starttls"), QStringLiteral("-port"),
                     QStringLiteral("587"),       QStringLiteral("-auth"),
                     QStringLiteral("-smtp"),     ext.GetStr(QStringLiteral("smtp_server")),
                     QStringLiteral("-log"),      QStringLiteral("logs/mail.log"),
                     QStringLiteral("-sub"),      Subject,
                     QStringLiteral("-user"),     login,
                     QStringLiteral("-pass"),     password};
    // An empty body adds no argument, and a message may carry both the text and the HTML part. If
    // a body file can't be written the send ends as failed before any process is created.
    if (!TextBody.isEmpty()) {
      const QString path = dir->filePath(QStringLiteral("file.txt"));
      if (!WriteBodyFile(path, TextBody))
        return finish(true, QStringLiteral("cannot write ") + path);
      args << QStringLiteral("-attach") << path + QStringLiteral(",text/plain,i");
    }
    if (!HTMLBody.isEmpty()) {
      const QString path = dir->filePath(QStringLiteral("file.htm"));
      if (!WriteBodyFile(path, HTMLBody))
        return finish(true, QStringLiteral("cannot write ") + path);
      args << QStringLiteral("-attach") << path + QStringLiteral(",text/html,i");
    }
    if (!attach.isEmpty())
      args << QStringLiteral("-attach") << attach + QStringLiteral(",image/png");
    // The main window owns the process, so it can't outlive the window. In normal running the
    // handlers delete it earlier.
    auto* process = new QProcess(&FMain);
    process->setProgram(FMain.ProgramFolder() + ext.GetStr(QStringLiteral("binary")));
    process->setArguments(args);
    process->setWorkingDirectory(FMain.ProgramFolder());
    // The program's error output joins this program's own, and its standard output is discarded,
    // so no pipe has to be read here.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // One flag shared by both handlers, so that a send is reported once. It lives on the heap
    // because each lambda holds its own copy of the pointer.
    auto done = std::make_shared<bool>(false);
    // With the main window as context object, Qt drops the connection when the window is
    // destroyed. A crash also arrives here, with CrashExit as status, and its exit code is then
    // not used.
    QObject::connect(process, &QProcess::finished, &FMain,
                     [=](int code, QProcess::ExitStatus status) {
                       if (*done) return;
                       *done = true;
                       dir->remove();  // the body files live until the program has ended
                       if (status == QProcess::NormalExit && code == 0)
                         finish(false, {});
                       else
                         finish(true, status == QProcess::NormalExit
                                          ? QStringLiteral("exit code %1").arg(code)
                                          : QStringLiteral("the mail program crashed"));
                       // The process is the sender of the signal being handled, so it must not be
                       // deleted directly. deleteLater waits until control is back in the event
                       // loop.
                       process->deleteLater();
                     });
    // A program that could not be started never emits finished, so that case has to be reported
    // here. Other errors are passed over: after a crash, for example, finished still follows and
    // reports it.
    QObject::connect(process, &QProcess::errorOccurred, &FMain, [=](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart || *done) return;
      *done = true;
      dir->remove();
      finish(true, process->errorString());
      process->deleteLater();
    });
    // Both handlers must be connected before this call, because a failed start can be signalled
    // from inside start() itself. The call doesn't wait for the program to end.
    process->start();
    return;
  }
  QPointer<TfrmParentMain> self(&FMain);
  // The built-in sender reports by number, where anything but 0 is a failure. Unlike the external
  // route, nothing is logged or shown here once the main window is gone. MailSent runs before
  // OnResult, so the user has been told before the caller goes on.
  new TSendMailThread(false, Host, Subject, pTo, CCList, From, TextBody, HTMLBody, login, password,
                      attach,
                      [self, OnResult](int result, const QString& error, const QString& user) {
                        if (!self) return;
                        self->Reports().MailSent(result != 0, error, user);
                        if (OnResult) OnResult(result != 0);
                      });
}

// Reason goes only to the log. UserReason is shown under the general text, on a line of its own.
// When it is empty the general text stands alone, and a successful send shows nothing.
void TMainReports::MailSent(bool Failed, const QString& Reason, const QString& UserReason) {
  if (!Failed) {
    LogLine(llInfo, QStringLiteral("Mail sent successfully."));
    return;
  }
  // The library's words go to the log; the user reads Ukrainian only.
  LogLine(llError, Reason.isEmpty() ? QStringLiteral("Error while sending email.")
                                    : QStringLiteral("Error while sending email. ") + Reason);
  ShowError(UserReason.isEmpty() ? MailFailedText
                                 : MailFailedText + QStringLiteral("\r\n") + UserReason);
}

// --- SMS ------------------------------------------------------------------------------------

int TMainReports::LogSMS(int SMSType, int SMSDocID, const QString& SMSText,
                         const QString& SMSNumber) {
  // Only digits and commas survive, so "(050) 000-00-00" becomes "0500000000". The comma is the
  // one separator: two ten-digit numbers parted by a semicolon run together into 20 digits and are
  // dropped below.
  QString kept;
  for (QChar c : SMSNumber)
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',')) kept += c;
  // The length decides the missing prefix, so that each number ends as "+" and 12 digits.
  // "0500000000" (10) gets "+38", "80500000000" (11) gets "+3" and "380500000000" (12) gets "+",
  // all giving "+380500000000". Other lengths, including the empty pieces between two commas, are
  // skipped. Repeated numbers are kept and get a row each.
  QStringList numbers;
  for (const QString& part : kept.split(QLatin1Char(','))) {
    if (part.size() == 10)
      numbers << QStringLiteral("+38") + part;
    else if (part.size() == 11)
      numbers << QStringLiteral("+3") + part;
    else if (part.size() == 12)
      numbers << QStringLiteral("+") + part;
  }
  // With no usable number the database isn't touched, and the caller sees 0.
  if (numbers.isEmpty()) return 0;
  TFbQuery q(FMain.fdbMain(), FMain.ftrWrite());
  q.SetSQL(
      QStringLiteral("insert into S_LOGSMS (SMS_TYPE, SMS_DOCID, SMS_TEXT, SMS_NUMBER) "
                     "values (:SMS_TYPE, :SMS_DOCID, :SMS_TEXT, :SMS_NUMBER)"));
  // One transaction covers the rows of all numbers. An exception from any insert leaves the method
  // before Commit is reached.
  TFbTransactionScope scope(*FMain.ftrWrite());
  for (const QString& number : numbers) {
    q.SetParam(QStringLiteral("SMS_TYPE"), SMSType);
    q.SetParam(QStringLiteral("SMS_DOCID"), SMSDocID);
    q.SetParam(QStringLiteral("SMS_TEXT"), SMSText);
    q.SetParam(QStringLiteral("SMS_NUMBER"), number);
    q.ExecQuery();
  }
  scope.Commit();
  // Counts the rows queued, which can be fewer than the numbers passed in. It says nothing about
  // delivery.
  return int(numbers.size());
}

// --- small services -------------------------------------------------------------------------

bool TfrmParentMain::IsUsingScaner() const {
  // The null test has to stay first, since the later calls go through the pointer.
  return FPellix && FPellix->Enabled() && FPellix->ScanerEnabled();
}

// Gathers name, stock and latest price in three separate reads and writes one line to the status
// bar. A standard exception from any of them becomes the status text, so a failed lookup doesn't
// interrupt the caller.
void TfrmParentMain::DrawStatusRest(const QString& TovarCode, const QString& TovarName) {
  try {
    QString name = TovarName;
    // The name is looked up only when the caller gave none. If the code isn't found either, it
    // stays empty and the message is shown without it.
    if (name.isEmpty()) {
      TFbQuery q(fdbMain(), ftrRead());
      q.SetSQL(QStringLiteral(
          "select first 1 t.name from r_tovar t join c_aggrtovar c on c.tovar_id = t.id "
          "where c.tovar_code = :CODE"));
      q.SetParam(QStringLiteral("CODE"), TovarCode);
      q.ExecQuery();
      if (!q.Eof()) name = q.Field(0).Value().toString();
      q.Close();
    }
    TFbQuery rest(fdbMain(), ftrRead());
    rest.SetSQL(QStringLiteral(
        "select coalesce(sum(tovar_amount), 0) from m_tovar_agg where tovar_code = :CODE"));
    rest.SetParam(QStringLiteral("CODE"), TovarCode);
    rest.ExecQuery();
    // A sum without grouping always returns one row, and coalesce turns a missing total into 0, so
    // the field is read without an Eof test.
    const TDecimal amount = ReportToDecimal(NormalizeReportValue(rest.Field(0).Value()));
    rest.Close();
    TFbQuery price(fdbMain(), ftrRead());
    price.SetSQL(
        QStringLiteral("select first 1 sell_price from r_prices where tovar_code = :CODE "
                       "order by date_change desc"));
    price.SetParam(QStringLiteral("CODE"), TovarCode);
    price.ExecQuery();
    // The newest price comes first by date_change. No row at all and a null price both end as a
    // null value here.
    const QVariant sell = price.Eof() ? QVariant() : price.Field(0).Value();
    price.Close();
    // The full line needs a price and a nonzero amount, so goods in stock without a price get the
    // other text. The three values go into a single arg call, which keeps a "%1" inside a product
    // name from being replaced.
    if (!sell.isNull() && !amount.IsZero()) {
      DrawStatusMessage(
          QStringLiteral("На залишку %1 шт '%2' по ціні %3")
              .arg(RestText(amount), name, MoneyText(ReportToDecimal(NormalizeReportValue(sell)))));
    } else {
      DrawStatusMessage(QStringLiteral("На залишку немає товару ") + name);
    }
  } catch (const std::exception& e) {
    DrawStatusMessage(ErrorForUser(e));
  }
}

// --- window openers -------------------------------------------------------------------------

std::optional<int> TfrmParentMain::ConfirmByLogin(const QString& message) {
  // Tells who confirmed, without checking any rights. A cancelled dialog gives nullopt, which
  // callers must keep apart from a user id.
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo(message);
  if (login->ShowModal() != mrOk) return std::nullopt;
  return login->UserID;
}

// The session user's rights are tried first, and only if they don't suffice is somebody else asked
// to log in. The session itself isn't changed here.
bool TfrmParentMain::RightsByLogin(const QString& allowed, const QString& message) {
  if (RightsAllow(allowed, FSession->UserRights())) return true;
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(this));
  login->SetMessageInfo(message);
  // The login answers for this opening only: the main window's user stays.
  login->UserID = -1;
  // Clearing both answers before the dialog opens keeps the result of an earlier login from
  // counting for this one.
  login->UserRights = -1;
  if (login->ShowModal() != mrOk) return false;
  // Each level in the list stands between tildes, so level 5 is searched as "~5~": it is found in
  // "~3~5~" but not in "~15~". A value still at -1 is refused.
  const int rights = login->UserRights;
  // An empty or "all" list never gets here, so a rights level must be listed.
  return rights >= 0 &&
         allowed.contains(QLatin1Char('~') + QString::number(rights) + QLatin1Char('~'));
}

namespace {
// The rule a command declared (its rights key on the action), else the node of its own name
// under `fallback`.
QString DeclaredAllowed(const TAppSettings* settings, const QObject* command,
                        const QString& fallback) {
  if (!settings) return {};
  // An unset property reads as an empty string, which selects the fallback path.
  const QString key = command->property(kRightsKeyProperty).toString();
  return settings->Root()
      .NodeByPath(key.isEmpty() ? fallback : key)
      .GetStr(QStringLiteral("Allowed"));
}
}  // namespace

bool TfrmParentMain::MenuFormAllowed(QAction* MenuItem) {
  QString parentName;
  // An action can sit in several places, tool bars among them, so the first menu holding it is
  // taken. A menu that this very action opens is passed over, since it is the item's submenu and
  // not its parent.
  for (QObject* o : MenuItem->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(o); menu && menu->menuAction() != MenuItem) {
      parentName = menu->objectName();
      break;
    }
  const QString allowed =
      DeclaredAllowed(CurrentSettings(), MenuItem,
                      QStringLiteral("Menu.%1.%2").arg(parentName, MenuItem->objectName()));
  return RightsByLogin(allowed, QStringLiteral("Доступ до меню \"%1\"").arg(MenuItem->text()));
}

// Without a declared key the rule is read from "Panel." plus the button's name, the node
// CollectFormDefaults generates for it.
bool TfrmParentMain::ButtonFormAllowed(QAction* ToolButton) {
  const QString allowed = DeclaredAllowed(CurrentSettings(), ToolButton,
                                          QStringLiteral("Panel.") + ToolButton->objectName());
  return RightsByLogin(allowed, QString());
}

// A command without a key is open to everybody, whereas MenuFormAllowed and ButtonFormAllowed
// would look up a node by name. The caption is read as a property because the command is a plain
// QObject here.
bool TfrmParentMain::CommandAllowed(QObject* command) {
  const QString key = command->property(kRightsKeyProperty).toString();
  if (key.isEmpty()) return true;
  const QString allowed = DeclaredAllowed(CurrentSettings(), command, key);
  // A menu item's login names the item; a tool button's asks without a message.
  return RightsByLogin(
      allowed,
      key.startsWith(QLatin1String("Menu."))
          ? QStringLiteral("Доступ до меню \"%1\"").arg(command->property("text").toString())
          : QString());
}

// The try block also covers adding the child window and loading its layout, so a failure there is
// logged as a creation error too. The function passed in must return a window, as the result is
// used unchecked.
void TfrmParentMain::CreateFormLogged(const char* className, bool menu,
                                      const std::function<QWidget*()>& create) {
  const QString cls = QString::fromLatin1(className);
  try {
    QWidget* form = create();
    LogLine(llDebug, QStringLiteral("Created form %1").arg(form->objectName()));
    if (auto* child = qobject_cast<TfrmParentChild*>(form)) AddChildWindow(child);
    // The window's one layout load, once its creation opened its data; a dialog loads its own
    // when shown.
    if (auto* window = qobject_cast<TfrmParentBase*>(form);
        window && !qobject_cast<TfrmParentDlg*>(form))
      window->LoadFormSettings();
  } catch (const std::exception& e) {
    if (menu)
      LogLine(llError, QStringLiteral("Error %1 of type %2 while creating form %3")
                           .arg(DemangledName(typeid(e)), QString::fromUtf8(e.what()), cls));
    else
      LogLine(llError, QStringLiteral("Error creating form %1").arg(cls));
    // Rethrows the same exception with its type intact. Logging doesn't settle the error, so the
    // caller still has to handle it.
    throw;
  }
}
