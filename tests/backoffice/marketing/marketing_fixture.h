#pragma once
// The mailing windows run in one Dorva main window on this executable's database. Seeded once:
// worker 61 ("mail", password "mail-pw", administrator) whose own mail account is the SMTP
// double's, worker 62 ("other", "other-pw"); the SMS outbox refuses the number 380509999999.
// Include once per test executable: it registers the environment.
#include <QLineEdit>

#include "dorvamainenv.h"

namespace MarketingTest {

using namespace DorvaTest;

constexpr int kMailWorker = 61;
constexpr int kOtherWorker = 62;

inline QStringList StoredColumn(const QString& sql) {
  Main()->ftrRead()->Commit();
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(sql);
  q.ExecQuery();
  QStringList out;
  while (!q.Eof()) {
    out << q.Field(0).Value().toString();
    q.Next();
  }
  q.Close();
  return out;
}

class TEnvironment : public TMainEnvironment {
 protected:
  QString Seed() const override {
    const QString salt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
    QString sql;
    const struct {
      int Id;
      const char* Login;
    } workers[] = {{kMailWorker, "mail"}, {kOtherWorker, "other"}};
    for (const auto& w : workers)
      sql += QStringLiteral(
                 "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) "
                 "VALUES (%1, '%2', 'Тест', 3, '%2', '%3', '%4'); ")
                 .arg(w.Id)
                 .arg(QLatin1String(w.Login), salt,
                      LoginPasswordDigest(QLatin1String(w.Login) + QStringLiteral("-pw"), salt));
    return sql +
           QStringLiteral(
               "COMMIT; "
               // Made before any statement runs: the server's compiled statements then know it.
               "SET TERM ^ ; CREATE TRIGGER T_REFUSE_SMS FOR S_LOGSMS BEFORE INSERT POSITION 20 AS "
               "BEGIN "
               "IF (NEW.SMS_NUMBER = '380509999999') THEN EXCEPTION E_USER 'ERROR_TEST' || "
               "ASCII_CHAR(13) || "
               "ASCII_CHAR(10) || 'Номер заблоковано.'; END^ SET TERM ; ^ ");
  }
  // The mail worker is the user, logged in on the database too: its own mail account is the
  // one the mailings send from, and the database gives its password to it alone.
  void LogIn(TfrmDorvaMain* main) override {
    const QString salt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
    TFbQuery q(main->fdbMain(), main->ftrRead());
    q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('mail', :P)"));
    q.SetParam(QStringLiteral("P"), LoginPasswordDigest(QStringLiteral("mail-pw"), salt));
    q.ExecQuery();
    EXPECT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0) << "the mail worker's login";
    q.Close();
    main->Session().SetUser(kMailWorker, 3);
  }
};
inline const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

// The login dialog, when it shows next, gets login and password typed and Enter (or Escape
// when login is empty).
inline void AnswerLogin(const QString& login) {
  TdlgLogin* dialog = ProgramLoginDialog(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(dialog, {[login, dialog] {
                            if (login.isEmpty()) {
                              QTest::keyClick(dialog, Qt::Key_Escape);
                              return;
                            }
                            QTest::keyClick(dialog->edtUsername, Qt::Key_A, Qt::ControlModifier);
                            QTest::keyClicks(dialog->edtUsername, login);
                            QTest::keyClicks(dialog->edtPassword, login + QStringLiteral("-pw"));
                            QTest::keyClick(dialog->edtPassword, Qt::Key_Return);
                          }});
}

}  // namespace MarketingTest
