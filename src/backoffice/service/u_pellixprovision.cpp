/*
 * Reads the service address from the configuration text, then lets the answer to an
 * unauthenticated list request choose between stopping, initialising the service and resuming an
 * earlier run. All paths that go on meet in one loop over the workers, which asks for a token for
 * each worker that has none and commits it at once. S_TOKENS is the only state carried from run to
 * run, and every statement on it is narrowed to the same address and profile. The order matters:
 * the administrator's token is stored before the loop and deleted only after a loop without
 * failures.
 */
#include "u_pellixprovision.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "link/u_httpclient.h"
#include "u_fberror.h"
#include "u_servicesql.h"

namespace {

// The limit holds for one request, not for the run: the two opening requests and three workers'
// requests can wait up to 50 s together.
constexpr int kTimeoutMs = 10000;
const QString kService = QStringLiteral("pellix");
const QString kAdminService = QStringLiteral("pellix-admin");

// A failed answer, a body that is not a JSON object, a missing member and a member that is not a
// string all give an empty text, so callers test only for empty.
QString TokenOf(const THttpResponse& answer, const char* member) {
  if (!answer.Success) return {};
  const QJsonDocument json = QJsonDocument::fromJson(answer.Body.toUtf8());
  return json.isObject() ? json.object().value(QLatin1String(member)).toString() : QString();
}

// Rows of S_TOKENS of this service address and profile (a host block: no profile).
QString SameTarget() {
  // The text is appended to a where clause and needs both URL and PROFILE bound. "is not distinct
  // from" treats two nulls as equal; with "=" the null profile of a host block would match no row,
  // and its tokens would never be found or deleted.
  return QStringLiteral("SERVICE_URL = :URL and PROFILE_NAME is not distinct from :PROFILE");
}

}  // namespace

// Rights outside 1 to 4, such as 0 or 5, give an empty role, and the worker loop passes such a
// worker by. A null in the rights column reads as 0 and ends the same way.
QString PellixRoleForRights(int rights) {
  switch (rights) {
    case 1:
      return QStringLiteral("probationer");
    case 2:
    case 3:
      return QStringLiteral("worker");
    case 4:
      return QStringLiteral("administrator");
    default:
      return {};
  }
}

// The outcome starts as Refused, so a return before the first request needs to set only the
// message. Database errors outside the insert of a worker's token are not caught here and reach
// the caller.
TProvisionOutcome ProvisionPellix(const TWindowContext& context, const QString& configText,
                                  const QString& profileName) {
  TProvisionOutcome out;
  QString base;
  try {
    const auto settings = TAppSettings::CreateFromString(configText);
    base = settings->Root()
               .NodeByPath(QStringLiteral("pellix"))
               .GetStr(QStringLiteral("url"))
               .trimmed();
  } catch (const EYamlParseError& e) {
    out.Message = QStringLiteral("Помилка розбору конфігурації: ") + e.Message();
    return out;
  }
  // With the slash cut, "host/" and "host" build the same request addresses, and storedURL puts
  // one slash back, so both spellings find the same rows in S_TOKENS. The test for empty comes
  // after the cut because a lone "/" becomes empty too.
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (base.isEmpty()) {
    out.Message = QStringLiteral("URL Пелікса не знайдено в конфігурації (pellix.url).");
    return out;
  }
  const QString storedURL = base + QLatin1Char('/');
  // An empty profile name is bound as null, the value that SameTarget matches for a host block.
  const QVariant profile = profileName.isEmpty() ? QVariant() : QVariant(profileName);
  const TFbParamList target{{QStringLiteral("URL"), storedURL},
                            {QStringLiteral("PROFILE"), profile}};

  // A kept administrator's token means an earlier run did not finish.
  QString adminToken;
  const QList<QVariantMap> kept = ReadRows(
      context,
      QStringLiteral("select TOKEN from S_TOKENS where SERVICE_NAME = 'pellix-admin' and ") +
          SameTarget(),
      target);
  // Success with no kept row means there is nothing to do, success with a kept row resumes, and
  // status 401 starts the initialisation. Any other failure ends the run before S_TOKENS is
  // changed.
  const THttpResponse list = HttpRequest(QStringLiteral("GET"), base + QStringLiteral("/api/list"),
                                         std::nullopt, kTimeoutMs);
  if (list.Success) {
    if (kept.isEmpty()) {
      out.Result = TProvisionResult::AlreadyAvailable;
      out.Message = QStringLiteral("Пелікс вже доступний і не потребує ініціалізації.");
      return out;
    }
    adminToken = kept.first().value(QStringLiteral("TOKEN")).toString();
    LogLine(llInfo, QStringLiteral("Pellix at %1: resuming an unfinished provisioning").arg(base));
  } else if (list.StatusCode != 401) {
    out.Result = TProvisionResult::Failed;
    out.Message = QStringLiteral("Не вдалося з'єднатися з Пеліксом (%1). Помилка %2: %3")
                      .arg(base)
                      .arg(list.StatusCode)
                      .arg(list.ErrorString);
    return out;
  } else {
    const THttpResponse init =
        HttpRequest(QStringLiteral("GET"), base + QStringLiteral("/api/admin/initialise"),
                    std::nullopt, kTimeoutMs);
    if (!init.Success) {
      out.Result = TProvisionResult::Failed;
      out.Message = QStringLiteral("Помилка ініціалізації Пелікса. Помилка %1: %2")
                        .arg(init.StatusCode)
                        .arg(init.ErrorString);
      return out;
    }
    adminToken = TokenOf(init, "admin_token");
    // An answer without a token ends the run here, ahead of the delete below, so the stored rows
    // stay as they were.
    if (adminToken.isEmpty()) {
      out.Result = TProvisionResult::Failed;
      out.Message = QStringLiteral("Пелікс не повернув токен адміністратора.");
      return out;
    }
    // A fresh initialisation (the service was reset) makes every token it gave before dead:
    // the old rows of this address go, the workers' and an earlier administrator's alike.
    ExecCommitted(
        context,
        QStringLiteral(
            "delete from S_TOKENS where SERVICE_NAME in ('pellix', 'pellix-admin') and ") +
            SameTarget(),
        target);
    // Kept before any worker is asked for: the service answers its initialisation only once.
    ExecCommitted(
        context,
        QStringLiteral(
            "insert into S_TOKENS (USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, PROFILE_NAME) "
            "values (0, 'pellix-admin', :TOKEN, :URL, :PROFILE)"),
        {{QStringLiteral("TOKEN"), adminToken},
         {QStringLiteral("URL"), storedURL},
         {QStringLiteral("PROFILE"), profile}});
  }

  // A worker whose work_to is today is already left out, since the date must be later than
  // current_date. The union adds the cash desk with rights 2, so it passes through the same loop
  // and gets the role "worker".
  const QList<QVariantMap> workers = ReadRows(
      context,
      QStringLiteral("select id, rights, name || ' ' || surname as username from r_workers "
                     "where work_to is null or work_to > current_date "
                     "union select -1, 2, 'Default cashdesk' from rdb$database"));
  const QStringList headers{QStringLiteral("X-API-KEY: ") + adminToken,
                            QStringLiteral("Accept-Language: uk-ua")};
  for (const QVariantMap& worker : workers) {
    const int id = worker.value(QStringLiteral("ID")).toInt();
    const QString role = PellixRoleForRights(worker.value(QStringLiteral("RIGHTS")).toInt());
    // A worker without a role is not counted as a failure and so does not keep the run from ending
    // as Done.
    if (role.isEmpty()) continue;
    const QString who = QStringLiteral("%1 (%2)")
                            .arg(worker.value(QStringLiteral("USERNAME")).toString().trimmed())
                            .arg(id);
    TFbParamList mine = target;
    mine.append({QStringLiteral("USER_ID"), id});
    // This check makes a repeated run possible: if 7 of 10 workers got tokens last time, only the
    // other 3 are asked for now, and Stored counts just those.
    if (!ReadRows(context,
                  QStringLiteral("select ID from S_TOKENS where SERVICE_NAME = 'pellix' and "
                                 "USER_ID = :USER_ID and ") +
                      SameTarget(),
                  mine)
             .isEmpty())
      continue;
    // The role is one of the fixed words of PellixRoleForRights, so it can be put into the JSON
    // without escaping.
    const QByteArray body =
        QStringLiteral(R"({"role":"%1","description":"Automatically created from Dorva"})")
            .arg(role)
            .toUtf8();
    const THttpResponse answer =
        HttpRequest(QStringLiteral("POST"), base + QStringLiteral("/api/admin/tokens"), body,
                    kTimeoutMs, headers);
    const QString token = TokenOf(answer, "token");
    if (token.isEmpty()) {
      out.Failures << (answer.Success ? QStringLiteral("%1: Пелікс не повернув токен").arg(who)
                                      : QStringLiteral("%1: помилка %2 %3")
                                            .arg(who)
                                            .arg(answer.StatusCode)
                                            .arg(answer.ErrorString));
      LogLine(llWarn, QStringLiteral("Pellix at %1: no token for worker %2 (status %3)")
                          .arg(base)
                          .arg(id)
                          .arg(answer.StatusCode));
      continue;
    }
    // A database error costs only this worker's token: it is listed, the loop goes on, and the
    // next run finds no row for the worker and asks again.
    try {
      ExecCommitted(
          context,
          QStringLiteral(
              "insert into S_TOKENS (USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, PROFILE_NAME) "
              "values (:USER_ID, 'pellix', :TOKEN, :URL, :PROFILE)"),
          {{QStringLiteral("USER_ID"), id},
           {QStringLiteral("TOKEN"), token},
           {QStringLiteral("URL"), storedURL},
           {QStringLiteral("PROFILE"), profile}});
      ++out.Stored;
    } catch (const EFbError& e) {
      out.Failures << QStringLiteral("%1: токен не збережено: %2").arg(who, ErrorForUser(e));
    }
  }
  // Returning here leaves the 'pellix-admin' row in place. The next run finds it, sees the list
  // request succeed and takes the resuming branch.
  if (!out.Failures.isEmpty()) {
    out.Result = TProvisionResult::Partial;
    out.Message = QStringLiteral(
                      "Пелікс ініціалізовано, але токени отримали не всі користувачі. "
                      "Повторіть активацію, щоб отримати решту:\n") +
                  out.Failures.join(QLatin1Char('\n'));
    return out;
  }
  // Nothing is left to resume: the administrator's token is not kept any longer.
  ExecCommitted(context,
                QStringLiteral("delete from S_TOKENS where SERVICE_NAME = 'pellix-admin' and ") +
                    SameTarget(),
                target);
  out.Result = TProvisionResult::Done;
  out.Message = QStringLiteral("Пелікс успішно ініціалізовано. Токени для користувачів збережено.");
  return out;
}
