// TfrmParentMain: self-update from S_BINARIES. A stored file is taken only with a valid
// Ed25519 signature of its publisher (the installation's public key), its name may not leave
// the program folder, and files are replaced atomically (written beside, then renamed, with
// the previous file kept as ".prev" and restored on failure).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "core/u_logger.h"
#include "core/u_utils.h"
#include "main/f_parentmain.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_osshell.h"

namespace {

int BuildOfVersion(const QString& version) {
  bool ok = false;
  const int build = version.section(QLatin1Char('.'), -1).toInt(&ok);
  return ok ? build : -1;
}

QString PublicKeyFile() {
  const QString fromEnv = qEnvironmentVariable("KORVENA_UPDATE_PUBLIC_KEY");
  return fromEnv.isEmpty() ? QStringLiteral("/etc/korvena/update-public.pem") : fromEnv;
}

}  // namespace

// What the publisher signs: name, build (empty for files without one) and the body.
QByteArray SelfUpdateSignedMessage(const QString& name, const QVariant& build,
                                   const QByteArray& body) {
  return name.toUtf8() + '\n' +
         (build.isNull() ? QByteArray() : QByteArray::number(build.toLongLong())) + '\n' + body;
}

bool VerifyUpdateSignature(const QString& name, const QVariant& build, const QByteArray& body,
                           const QString& signatureBase64) {
  if (signatureBase64.trimmed().isEmpty()) return false;
  QFile keyFile(PublicKeyFile());
  if (!keyFile.open(QIODevice::ReadOnly)) return false;
  const QByteArray pem = keyFile.readAll();
  BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
  if (bio) BIO_free(bio);
  if (!key) return false;
  const QByteArray signature = QByteArray::fromBase64(signatureBase64.trimmed().toLatin1());
  const QByteArray message = SelfUpdateSignedMessage(name, build, body);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_PKEY_id(key) == EVP_PKEY_ED25519 &&
            EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()),
                             static_cast<size_t>(signature.size()),
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<size_t>(message.size())) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

namespace {

bool SafeBinaryName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         !name.contains(QLatin1String("..")) && name != QLatin1String(".");
}

// Writes body beside path, keeps the old file as path.prev, renames the new one in place;
// on failure the old file comes back. Returns an error text, empty on success.
QString ReplaceFile(const QString& path, const QByteArray& body, bool executable) {
  const QString next = path + QStringLiteral(".new");
  const QString prev = path + QStringLiteral(".prev");
  QFile::remove(next);
  {
    QFile out(next);
    if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.flush())
      return out.errorString();
    if (executable)
      out.setPermissions(out.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                         QFileDevice::ExeOther);
  }
  const bool existed = QFile::exists(path);
  QFile::remove(prev);
  if (existed && !QFile::rename(path, prev)) {
    QFile::remove(next);
    return QStringLiteral("cannot move %1 aside").arg(path);
  }
  if (!QFile::rename(next, path)) {
    if (existed) QFile::rename(prev, path);
    QFile::remove(next);
    return QStringLiteral("cannot put %1 in place").arg(path);
  }
  return {};
}

// A companion file of the program (a row of the start's update read) replaced when it is
// missing or older than the stored one.
void UpdateCompanionFile(const TFbQuery& q, const QString& folder) {
  const QString name = q.Value("BINARY_NAME").toString();
  const QString path = folder + name;
  LogLine(llDebug, QStringLiteral("Checking for update %1").arg(path));
  const QVariant build = q.Value("BINARY_BUILD");
  bool outdated = !QFile::exists(path);
  if (build.isNull()) {
    LogLine(llDebug, QStringLiteral("Updating %1").arg(path));
    outdated = outdated || q.Value("BINARY_CHANGE").toDateTime() > QFileInfo(path).lastModified();
  } else {
    outdated = outdated || BuildOfVersion(GetFileVersionString(path)) < build.toInt();
  }
  if (!outdated) return;
  const QByteArray body = q.Value("BINARY_BODY").toByteArray();
  if (!SafeBinaryName(name)) {
    LogLine(
        llError,
        QStringLiteral("Error updating %1: the stored name is not a plain file name").arg(path));
  } else if (!VerifyUpdateSignature(name, build, body, q.Value("BINARY_SIGNATURE").toString())) {
    LogLine(llError,
            QStringLiteral("Error updating %1: the stored file has no valid signature; skipped")
                .arg(path));
  } else if (const QString error = ReplaceFile(path, body, false); !error.isEmpty()) {
    LogLine(llError, QStringLiteral("Error updating %1: %2").arg(path, error));
  }
}

}  // namespace

int TfrmParentMain::UpdateSelf() {
  const QString path = ProgramFilePath();
  const QString programName = QFileInfo(path).fileName();
  // One statement: the program's companion files (OWN 0), then its newest stored build (OWN 1).
  TFbQuery q(fdbMain(), ftrRead());
  q.SetSQL(QStringLiteral(
      "select 0 as own, b.binary_name, b.binary_change, b.binary_build, b.binary_body, "
      "b.binary_signature from s_binaries b join c_binaries c on c.depends_id = b.id "
      "join s_binaries b1 on b1.id = c.binary_id where b1.binary_name = :BNAME "
      "union all select 1, n.* from (select first 1 binary_name, binary_change, binary_build, "
      "binary_body, binary_signature from s_binaries where binary_name = :BNAME and "
      "binary_build is not null order by binary_build desc) n order by 1"));
  q.SetParam(QStringLiteral("BNAME"), programName);
  q.ExecQuery();
  for (; !q.Eof() && q.Value("OWN").toInt() == 0; q.Next()) UpdateCompanionFile(q, ProgramFolder());
  const int stored = q.Eof() ? 0 : q.Value("BINARY_BUILD").toInt();
  const int current = BuildOfVersion(ProgramFileVersion());
  if (current >= stored) return 1;
  LogLine(llInfo, QStringLiteral("Updating %1 from build %2").arg(programName).arg(current));
  const QByteArray body = q.Value("BINARY_BODY").toByteArray();
  if (!VerifyUpdateSignature(programName, q.Value("BINARY_BUILD"), body,
                             q.Value("BINARY_SIGNATURE").toString())) {
    LogLine(llError,
            QStringLiteral(
                "Error updating %1 to build %2: the stored file has no valid signature; skipped")
                .arg(programName)
                .arg(stored));
    return 2;
  }
  if (const QString error = ReplaceFile(path, body, true); !error.isEmpty()) {
    LogLine(llError, QStringLiteral("Error updating %1 to build %2: %3")
                         .arg(programName)
                         .arg(stored)
                         .arg(error));
    return 2;
  }
  // The new file must be the stored build, or the restart would update again and again.
  if (BuildOfVersion(GetFileVersionString(path)) != stored) {
    LogLine(
        llError,
        QStringLiteral(
            "Error updating %1 to build %2: the stored file is build %3; the previous file is kept")
            .arg(programName)
            .arg(stored)
            .arg(BuildOfVersion(GetFileVersionString(path))));
    QFile::remove(path);
    QFile::rename(path + QStringLiteral(".prev"), path);
    return 2;
  }
  LogLine(llInfo, QStringLiteral("Downloaded update for %1 build %2").arg(programName).arg(stored));
  return 0;
}
