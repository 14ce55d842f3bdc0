#include "f_dorvamain.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QMdiSubWindow>

#include "d_about.h"
#include "d_login.h"
#include "f_incorders.h"
#include "f_codechange.h"
#include "f_confeditor.h"
#include "f_options.h"
#include "f_service.h"
#include "f_parentchild.h"
#include "f_parentdlg.h"
#include "u_currencyimport.h"
#include "u_references.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_windowregistry.h"

TfrmDorvaMain::TfrmDorvaMain(QWidget* parent)
    : TfrmParentMain(QStringLiteral("app_dorva"), QStringLiteral("Korvena: склад"), parent) {
  setObjectName(QStringLiteral("frmDorvaMain"));
  BuildFormButtonPanel();
  menuBar()->addMenu(QStringLiteral("Довідники"))->setObjectName(QStringLiteral("mnuReferences"));
  QMenu* service = menuBar()->addMenu(QStringLiteral("Службове"));
  service->setObjectName(QStringLiteral("mniService"));
  RegisterWindows(WindowRegistry());
  AddRegisteredMenus();
  // The two dialogs of the service menu open for everybody, without a rights check.
  QAction* about = service->addAction(QStringLiteral("Про програму"));
  about->setObjectName(QStringLiteral("mniServAbout"));
  connect(about, &QAction::triggered, this, [] { SingleDialog<TdlgAbout>()->ShowModal(); });
  QAction* whatsNew = service->addAction(QStringLiteral("Що нового у програмі"));
  whatsNew->setObjectName(QStringLiteral("tbtWhatsNew"));
  connect(whatsNew, &QAction::triggered, this, [] { SingleDialog<TdlgWhatsNew>()->ShowModal(); });
}

void TfrmDorvaMain::RegisterWindows(TWindowRegistry& registry) {
  RegisterReferenceWindows(registry);
  registry.Register(WindowEntry<TfrmDIOrders>(14, QStringLiteral("actIncOrders"), QStringLiteral("mnuReferences"),
                                              QStringLiteral("Клієнтські замовлення"), &TfrmDIOrders::Decl()));
  const QString service = QStringLiteral("mniService");
  registry.Register(WindowEntry<TfrmCodeChange>(TfrmCodeChange::kDocumentType, QStringLiteral("mniServCodeChange"), service,
                                                QStringLiteral("Заміна коду"), &TfrmCodeChange::Decl()));
  registry.Register(WindowEntry<TfrmOptions>(TfrmOptions::kDocumentType, QStringLiteral("mniServSettings"), service,
                                             QStringLiteral("Налаштування"), &TfrmOptions::Decl()));
  registry.Register(WindowEntry<TfrmConfEditor>(TfrmConfEditor::kDocumentType, QStringLiteral("mniConfEditor"), service,
                                                QStringLiteral("Редактор конфігурації")));
  registry.Register(WindowEntry<TfrmService>(TfrmService::kDocumentType, QStringLiteral("mniServService"), service,
                                             QStringLiteral("Обслуговування бази даних"), &TfrmService::Decl()));
}

void TfrmDorvaMain::ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate, int storageId) {
  TfrmParentMain::ShowDocument(id, dtype, startDate, stopDate, storageId);
  if (dtype <= 0 || dtype > kLastDocumentType) return;
  // Type 22 has no window of its own; the active window still takes the period.
  if (dtype != kNoWindowType) OpenDocumentWindow(dtype, id);
  QWidget* active = ActiveMDIChild();
  if (auto* list = qobject_cast<TfrmParentChild*>(active)) {
    if (QWidget* sub = list->parentWidget()) sub->showMaximized();
    if (startDate.isValid()) {
      list->SetStartDate(startDate);
      list->SetStopDate(stopDate);
    }
  } else if (auto* form = qobject_cast<TfrmParentBase*>(active)) {
    if (QWidget* sub = form->parentWidget()) sub->showMaximized();
  }
}

void TfrmDorvaMain::DoStuffAfterLoad() {
  // Made before the base's step, as the main block makes it: the generated defaults include it.
  if (!dlgLogin) dlgLogin = CreateForm<TdlgLogin>();
  TfrmParentMain::DoStuffAfterLoad();
  if (GenDefaultConfig()) return;
  if (AuthToken().isEmpty() || !LoginByToken(AuthToken())) LoginByDialog();
}

bool TfrmDorvaMain::LoginByToken(const QString& token) {
  // The database keeps only the token's hash; the token itself never leaves this process.
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QStringLiteral("select status, userid, rights from get_worker_session(:P1, :P2)"));
  q.SetParam(QStringLiteral("P1"), QVariant());
  q.SetParam(QStringLiteral("P2"), WorkerTokenDigest(token));
  q.ExecQuery();
  // No row counts as a refusal: the login dialog follows.
  const bool accepted = !q.Eof() && !q.Value("STATUS").isNull() && q.Value("STATUS").toInt() == 0;
  const int userId = accepted ? q.Value("USERID").toInt() : 0;
  const int rights = accepted ? q.Value("RIGHTS").toInt() : 0;
  q.Close();
  if (!accepted || userId <= 0) return false;
  SetUser(userId, rights);
  ShowCurrentUser();
  ReloadUserLayer();
  ApplyWriteMode();
  DrawStatusMessage(QStringLiteral("Зареєстровано по токену"));
  return true;
}

void TfrmDorvaMain::LoginByDialog() {
  dlgLogin->SetMessageInfo(QStringLiteral("Реєстрація в програмі \"Korvena: Склад\""));
  if (dlgLogin->ShowModal() != mrOk) return;
  // A new user: the windows of the previous one close first, last to first.
  const QList<TfrmParentChild*> children = MDIChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->close();
  SetUser(dlgLogin->UserID, dlgLogin->UserRights);
  ShowCurrentUser();
  static const char* const roles[] = {"", "Продавець", "Оператор", "Адміністратор", "Розробник", "Аналітик"};
  if (UserRights() >= 1 && UserRights() <= 5)
    DrawStatusMessage(QStringLiteral("Зареєстровано в системі з правами доступу \"%1\"")
                          .arg(QString::fromUtf8(roles[UserRights()])));
  ApplyWriteMode();
  if (UserRights() == 1) return;
  ReloadUserLayer();
  StartCurrencyImport();
}

void TfrmDorvaMain::ApplyWriteMode() {
  const QStringList readOnly{QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                             QStringLiteral("read_committed")};
  const QStringList wanted = UserRights() == 5 ? readOnly : QStringList();
  if (ftrWrite()->Params() == wanted) return;
  // The new mode starts with the next transaction. Every write commits in its own scope, so an
  // active write transaction outside a scope holds no pending work: ending it loses nothing.
  if (ftrWrite()->Active() && !ftrWrite()->InScope()) ftrWrite()->Rollback();
  ftrWrite()->SetParams(wanted);
}

void TfrmDorvaMain::StartCurrencyImport() { UpdateCurrencyCourses(); }

void TfrmDorvaMain::UpdateCurrencyCourses() {
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  // A copy: a later login replaces the current settings while the import runs.
  TCourseImportJob job = ReadCourseImportJob(settings->BehaviourNode().Node(QStringLiteral("courseimport")));
  if (!job.Enabled) return;
  const TThreadConnection connection = ThreadConnection();
  job.DatabaseName = connection.DatabaseName;
  job.UserName = connection.UserName;
  job.Password = connection.Password;
  auto* thread = new TUpdateCoursesThread(std::move(job), this, [this](const QString& text) { DrawStatusMessage(text); });
  thread->start(QThread::LowPriority);
}
